#pragma once

// A file opened for its samples, whatever it is: a sound bank (.vab, or a
// .vh header with its .vb body beside it) or any other file, mapped and
// scanned for ADPCM samples (file_scan.h). The window and `cartctl sound
// scan` both start here.
//
// Typical use (the scan may run on a worker thread; the object is not
// changed by Scan or Blocks, so both may be called from any thread):
//   auto file = SampleFile::Open(path);          // error: show Failure()
//   auto found = file->Scan(control);            // samples, or cancelled
//   auto blocks = file->Blocks(found->samples[i]); // to decode or save
//   DecodeSample(*blocks, 0, pcm);

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "soundscope/core/file_scan.h"
#include "soundscope/core/found_sample.h"
#include "soundscope/core/mapped_file.h"

namespace soundscope {

class SampleFile {
public:
  enum class Kind : uint8_t { Plain, RawSectors, Bank };

  // Opens `path`. A file that starts with the bank magic is read as a bank:
  // a .vh (any name whose body is not in it) takes its body from the file
  // of the same base name with ".vb" (or ".VB") beside it. Errors name the
  // path: MappedFile's, and for a bank ParseBankHeader's and BankSamples'
  // (a truncated bank, a sample past the body, a missing .vb).
  static base::Result<SampleFile> Open(const std::string& path);

  Kind GetKind() const { return m_kind; }
  const std::string& Path() const { return m_path; }
  uint64_t Size() const { return m_file.Size(); }

  // A bank's samples (at once), or the scan of the file.
  FileScanResult Scan(const ScanControl& control = {}) const;

  // The sample's blocks, ready for DecodeSample(blocks, 0, ...) or a save.
  // NotFound when the sample does not lie in this file.
  base::Result<std::vector<uint8_t>> Blocks(const FoundSample& sample) const;

private:
  Kind m_kind = Kind::Plain;
  std::string m_path;
  MappedFile m_file;                 // the file opened (the header of a .vh)
  MappedFile m_body;                 // a .vh's .vb body
  std::vector<FoundSample> m_bank_samples;
};

} // namespace soundscope
