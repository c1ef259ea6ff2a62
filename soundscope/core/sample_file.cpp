/*
 * Opens a file as a sound bank, a raw disc image or plain bytes, and gives its samples and their
 * blocks through one interface. The kind chosen in Open steers everything after it: a bank's
 * samples are listed at once and kept, while other files are walked when Scan is called. Blocks
 * then reads a listed sample back from the same mappings.
 */
#include "soundscope/core/sample_file.h"

#include <sys/stat.h>

#include "base/file_name.h"
#include "soundscope/core/disc_sectors.h"
#include "soundscope/core/sound_bank.h"

namespace soundscope {
namespace {

// NAME.vh -> NAME.vb, or NAME.VB, whichever is there (the lower-case one
// first); NAME.vb when neither is.
std::string BodyPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot counts only after the last slash: "a.b/song" has no extension and gives "a.b/song.vb",
  // not "a.vb".
  const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                               ? path.substr(0, dot)
                               : path;
  for (const char* ext : {".vb", ".VB", ".Vb"}) {
    struct stat info {};
    if (::stat((stem + ext).c_str(), &info) == 0) return stem + ext;
  }
  return stem + ".vb";
}

} // namespace

base::Result<SampleFile> SampleFile::Open(const std::string& path) {
  base::Result<MappedFile> mapped = MappedFile::Open(path);
  if (!mapped) return mapped.Failure();
  SampleFile file;
  file.m_path = path;
  file.m_file = std::move(*mapped);
  // Taken after the move, since the mapping has left `mapped` by then.
  const auto bytes = file.m_file.Bytes();
  if (!IsBankHeader(bytes)) {
    file.m_kind = IsRawSectorImage(bytes) ? Kind::RawSectors : Kind::Plain;
    return file;
  }
  file.m_kind = Kind::Bank;
  base::Result<SoundBank> bank = ParseBankHeader(bytes);
  if (!bank) return bank.Failure().In(path);
  // A file that is all header has no room for a body, so its body is looked for beside it whatever
  // the extension.
  const bool separate = base::LowerExtension(path) == ".vh" || bytes.size() == bank->header_bytes;
  base::Result<std::vector<FoundSample>> samples = std::vector<FoundSample>{};
  if (separate) {
    const std::string body_path = BodyPath(path);
    base::Result<MappedFile> body = MappedFile::Open(body_path);
    if (!body) return body.Failure().In(path + ": the bank's body");
    file.m_body = std::move(*body);
    samples = BankSamples(*bank, file.m_body.Bytes(), 0);
    if (!samples) return samples.Failure().In(body_path);
  } else {
    // The last argument is where the body starts in this file, so that offsets count from the
    // file's start; a separate body passes 0.
    samples = BankSamples(*bank, bytes.subspan(bank->header_bytes), bank->header_bytes);
    if (!samples) return samples.Failure().In(path);
  }
  file.m_bank_samples = std::move(*samples);
  return file;
}

FileScanResult SampleFile::Scan(const ScanControl& control) const {
  if (m_kind == Kind::Bank) {
    FileScanResult result;
    result.samples = m_bank_samples;
    // Nothing is left to walk, so the cancel flag is not looked at and progress is reported once,
    // as complete.
    if (control.progress) control.progress(m_file.Size(), m_file.Size());
    return result;
  }
  // Pages already scanned are let go as the scan moves on, so a disc image
  // never stays resident in this process as a whole.
  ScanControl releasing;
  releasing.cancel = control.cancel;
  // Set even when the caller wants no progress, because releasing pages depends on it. Capturing
  // `control` by reference holds as the callback is used only during this call.
  releasing.progress = [this, &control](uint64_t done, uint64_t total) {
    m_file.Release(static_cast<size_t>(done));
    if (control.progress) control.progress(done, total);
  };
  return ScanFileBytes(m_file.Bytes(), releasing);
}

base::Result<std::vector<uint8_t>> SampleFile::Blocks(const FoundSample& sample) const {
  const auto missing = [&] {
    return base::Error(base::ErrorCode::NotFound, m_path + ": no sample of " + std::to_string(sample.Bytes()) +
                                                      " bytes at offset " + std::to_string(sample.offset));
  };
  if (m_kind == Kind::Bank) {
    // Open refuses empty files, so a body of size 0 means the bank carries its body in the
    // header's file.
    const auto body = m_body.Size() > 0 ? m_body.Bytes() : m_file.Bytes();
    // The offset is checked first; otherwise the unsigned subtraction could wrap and let a bad
    // range through.
    if (sample.offset > body.size() || body.size() - sample.offset < sample.Bytes()) return missing();
    const auto first = body.begin() + static_cast<ptrdiff_t>(sample.offset);
    return std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(sample.Bytes()));
  }
  std::vector<uint8_t> blocks = FileSampleBlocks(m_file.Bytes(), sample);
  // An empty result is an error only for a sample that claims blocks.
  if (blocks.empty() && sample.blocks > 0) return missing();
  return blocks;
}

} // namespace soundscope
