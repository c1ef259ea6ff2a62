#include "spuenc/app/encode_file.h"

#include "base/file_io.h"
#include "base/same_file.h"
#include "spuenc/app/encode_converted.h"
#include "spuenc/app/messages.h"
#include "spuenc/app/options.h"
#include "spuenc/core/adpcm_encoder.h"
#include "spuenc/core/quality_run.h"
#include "spuenc/core/vag_file.h"
#include "spuenc/core/wav_header.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace spuenc {
namespace {

constexpr int CHUNK_SAMPLES = 3584; // 128 blocks of 28
// -Q reads larger chunks, so that each thread gets a long piece of them.
constexpr int QUALITY_CHUNK_SAMPLES = 28 * 4096 * 2;
constexpr unsigned MAX_QUALITY_THREADS = 8;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

size_t ReadUpTo(std::FILE* file, uint8_t* buffer, size_t size) { return std::fread(buffer, 1, size, file); }

// `detail` fills the message's %s: a path, or the rate.
int Fail(std::FILE* out, const char* message, int status, const std::string& detail = {}) {
  std::fprintf(out, message, detail.c_str());
  return status;
}

// A file of a form this reader refuses: -C reads it.
int Refused(std::FILE* out, int status) {
  std::fputs(MSG_CONVERT_HINT, out);
  return status;
}

int WavFailure(std::FILE* out, WavCheck check) {
  switch (check) {
  case WavCheck::NotWav:
    return Refused(out, Fail(out, MSG_NOT_WAV, STATUS_NOT_WAV));
  case WavCheck::NotPcm:
    return Refused(out, Fail(out, MSG_NOT_PCM, STATUS_NOT_PCM));
  case WavCheck::NotMono:
    return Refused(out, Fail(out, MSG_NOT_MONO, STATUS_NOT_MONO));
  case WavCheck::Not16Bit:
    return Refused(out, Fail(out, MSG_NOT_16BIT, STATUS_NOT_16BIT));
  case WavCheck::NoDataChunk:
    return Refused(out, Fail(out, MSG_NO_DATA, STATUS_NO_DATA));
  case WavCheck::Ok:
    break;
  }
  return STATUS_OK;
}

} // namespace

int RunSpuenc(std::span<const std::string> args, std::FILE* out) {
  // --help anywhere wins over the rest of the line, which is not read.
  if (std::ranges::find(args, std::string_view("--help")) != args.end()) {
    std::fputs(HELP_TEXT, out);
    return STATUS_OK;
  }
  const std::optional<Options> options = ScanArguments(args);
  if (!options) return Fail(out, MSG_BAD_OPTION, STATUS_USAGE);
  if (options->input_path.empty()) return Fail(out, USAGE_TEXT, STATUS_USAGE);
  // Paths are kept whole, whatever their length: nothing here truncates one.
  const std::string& input_path = options->input_path;
  // -o names the output; without it the output lies beside the input.
  const std::string output_path =
      options->output_path.empty() ? OutputPath(input_path) : options->output_path;
  // The output of -Q is the same whatever the number of threads.
  const int threads =
      static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, MAX_QUALITY_THREADS));
  if (options->Converts()) return RunConverted(*options, output_path, threads, out);

  // Only a regular file is read: a FIFO would hold the program for ever and
  // a device such as /dev/zero never ends. Like a folder, neither is a WAV
  // file.
  base::Result<int> opened = base::OpenRegularFile(input_path);
  if (!opened) {
    if (opened.Failure().Code() == base::ErrorCode::BadFormat)
      return Refused(out, Fail(out, MSG_NOT_WAV, STATUS_NOT_WAV));
    return Fail(out, MSG_NOT_FOUND, STATUS_NOT_FOUND, input_path);
  }
  File input(::fdopen(*opened, "rb"));
  if (!input) {
    ::close(*opened);
    return Fail(out, MSG_READ_FAILED, STATUS_READ_FAILED, input_path);
  }

  std::array<uint8_t, WAV_FORMAT_BYTES> head{};
  const size_t head_size = ReadUpTo(input.get(), head.data(), head.size());
  const WavFormat format = CheckWavFormat(std::span(head).first(head_size));
  if (format.check != WavCheck::Ok) return WavFailure(out, format.check);

  std::array<uint8_t, WAV_DATA_HEADER_BYTES> chunk{};
  size_t chunk_size = 0;
  if (fseeko(input.get(), static_cast<off_t>(format.data_chunk_offset), SEEK_SET) == 0) {
    chunk_size = ReadUpTo(input.get(), chunk.data(), chunk.size());
  }
  const WavData data = CheckDataChunk(std::span(chunk).first(chunk_size));
  if (data.check != WavCheck::Ok) return WavFailure(out, data.check);

  // Checked once the file is known to be a WAV file of the form read here,
  // so that every earlier refusal keeps its own status.
  if (!IsUsableSampleRate(format.sample_rate))
    return Refused(out, Fail(out, MSG_BAD_RATE, STATUS_BAD_RATE, std::to_string(format.sample_rate)));

  // A data chunk that claims more bytes than the file holds is encoded
  // with the samples that are really there, so the last real block carries
  // the end flag: a file cut short in a copy still gives the sound it holds.
  // An odd last byte is ignored.
  uint64_t data_bytes = data.data_size;
  struct stat info {};
  if (fstat(fileno(input.get()), &info) == 0 && S_ISREG(info.st_mode)) {
    const uint64_t samples_start = format.data_chunk_offset + WAV_DATA_HEADER_BYTES;
    const uint64_t file_size = static_cast<uint64_t>(info.st_size);
    data_bytes = std::min(data_bytes, file_size > samples_start ? file_size - samples_start : 0);
  }
  const int64_t sample_count = static_cast<int64_t>(data_bytes / 2);
  // Not one sample (an empty chunk, a single byte, or a size it does not
  // hold): no VAG file is written, since one without blocks has no end.
  if (sample_count == 0) return Fail(out, MSG_NO_SAMPLES, STATUS_NO_SAMPLES);
  const int64_t block_count = (sample_count + adpcm::SAMPLES_PER_BLOCK - 1) / adpcm::SAMPLES_PER_BLOCK;

  // An input named x.VAG (or a link to the input named so, or an -o that
  // names the input) would be its own output: refused before anything is
  // written.
  if (base::IsSameFile(input_path, output_path))
    return Fail(out, MSG_SAME_FILE, STATUS_SAME_FILE, output_path);
  base::AtomicFile output;
  if (!output.Open(output_path)) return Fail(out, MSG_CANNOT_CREATE, STATUS_CANNOT_CREATE);

  bool written = true;
  if (options->header) {
    // The data size field counts every byte after the header: the silent
    // block and the sound's blocks, so it always matches the file length.
    const uint32_t data_size = static_cast<uint32_t>(adpcm::BLOCK_BYTES * (1 + block_count));
    const VagHeader header = BuildVagHeader(data_size, format.sample_rate, VagName(output_path));
    const std::array<uint8_t, adpcm::BLOCK_BYTES> silent_block{};
    written = output.Write(header) && output.Write(silent_block);
  }

  AdpcmEncoder encoder;
  QualityEncoder quality_encoder;
  const int chunk_samples = options->quality ? QUALITY_CHUNK_SAMPLES : CHUNK_SAMPLES;
  std::vector<int16_t> samples(chunk_samples);
  std::vector<uint8_t> raw(static_cast<size_t>(chunk_samples) * 2);
  std::vector<uint8_t> quality_blocks;
  int64_t remaining = sample_count;
  uint32_t block_index = 0;
  while (written && remaining > 0) {
    const int count = static_cast<int>(std::min<int64_t>(remaining, chunk_samples));
    const size_t wanted = static_cast<size_t>(count) * 2;
    if (ReadUpTo(input.get(), raw.data(), wanted) != wanted) {
      output.Abort();
      return Fail(out, MSG_READ_FAILED, STATUS_READ_FAILED, input_path);
    }
    for (int i = 0; i < count; ++i) {
      samples[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
    int blocks = count / adpcm::SAMPLES_PER_BLOCK;
    if (count % adpcm::SAMPLES_PER_BLOCK != 0) {
      std::fill(samples.begin() + count, samples.begin() + (blocks + 1) * adpcm::SAMPLES_PER_BLOCK, 0);
      ++blocks;
    }
    if (options->quality) {
      quality_blocks.resize(static_cast<size_t>(blocks) * adpcm::BLOCK_BYTES);
      const auto chunk = std::span(samples).first(static_cast<size_t>(blocks) * adpcm::SAMPLES_PER_BLOCK);
      written = EncodeQualityRun(quality_encoder, chunk, threads, quality_blocks).Ok();
      for (int b = 0; b < blocks; ++b) {
        quality_blocks[b * adpcm::BLOCK_BYTES + 1] = BlockFlag(block_index, remaining, options->loop);
        remaining -= adpcm::SAMPLES_PER_BLOCK;
        ++block_index;
      }
      written = written && output.Write(quality_blocks);
      continue;
    }
    for (int b = 0; b < blocks && written; ++b) {
      const uint8_t flag = BlockFlag(block_index, remaining, options->loop);
      const auto block_samples =
          BlockSamples(samples.data() + b * adpcm::SAMPLES_PER_BLOCK, adpcm::SAMPLES_PER_BLOCK);
      written = static_cast<bool>(output.Write(encoder.EncodeBlock(block_samples, flag)));
      remaining -= adpcm::SAMPLES_PER_BLOCK;
      ++block_index;
    }
  }

  if (!written || !output.Commit()) return Fail(out, MSG_WRITE_FAILED, STATUS_WRITE_FAILED);
  return STATUS_OK;
}

} // namespace spuenc
