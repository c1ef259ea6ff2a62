#include "spuenc/app/encode_converted.h"

#include "base/file_io.h"
#include "base/same_file.h"
#include "spuenc/app/messages.h"
#include "spuenc/core/adpcm_encoder.h"
#include "spuenc/core/encode_blocks.h"
#include "spuenc/core/loop_layout.h"
#include "spuenc/core/vag_stream.h"
#include "spuenc/core/wav_header.h"

#include <unistd.h>

namespace spuenc {
namespace {

int Fail(std::FILE* out, const char* message, int status, const std::string& first = {},
         const std::string& second = {}) {
  std::fprintf(out, message, first.c_str(), second.c_str());
  return status;
}

std::string LoopText(const LoopPoints& loop) {
  return std::to_string(loop.start) + ":" + std::to_string(loop.end);
}

// The blocks of a mono sound, flagged: by the loop when there is one, by
// the rule of -L otherwise.
std::vector<uint8_t> MonoBlocks(std::span<const int16_t> samples, const std::optional<LoopPoints>& loop,
                                const Options& options, int threads) {
  const EncoderMode mode = options.quality ? EncoderMode::Quality : EncoderMode::Classic;
  if (loop) {
    // Placed once already on these very samples, so it fits.
    const LoopLayout layout = *PlaceLoop(static_cast<int64_t>(samples.size()), *loop);
    const std::vector<int16_t> laid_out = LaidOutSamples(samples, *loop, layout);
    std::vector<uint8_t> blocks = EncodeBlocks(laid_out, mode, threads);
    for (uint32_t b = 0; b < layout.block_count; ++b)
      blocks[b * adpcm::BLOCK_BYTES + 1] = LoopBlockFlag(b, layout);
    return blocks;
  }
  std::vector<uint8_t> blocks = EncodeBlocks(WholeBlocks(samples), mode, threads);
  const int64_t count = static_cast<int64_t>(samples.size());
  for (size_t b = 0; b * adpcm::BLOCK_BYTES < blocks.size(); ++b) {
    const int64_t remaining = count - static_cast<int64_t>(b) * adpcm::SAMPLES_PER_BLOCK;
    blocks[b * adpcm::BLOCK_BYTES + 1] = BlockFlag(static_cast<uint32_t>(b), remaining, options.loop);
  }
  return blocks;
}

} // namespace

int RunConverted(const Options& options, const std::string& output_path, int threads, std::FILE* out) {
  // Every value is checked before the file is read.
  if (options.rate &&
      !IsUsableSampleRate(static_cast<uint32_t>(std::min<uint64_t>(*options.rate, UINT32_MAX))))
    return Fail(out, MSG_BAD_RATE, STATUS_BAD_RATE, std::to_string(*options.rate));
  const uint64_t interleave = options.interleave.value_or(DEFAULT_INTERLEAVE);
  if (!IsUsableInterleave(interleave))
    return Fail(out, MSG_BAD_INTERLEAVE, STATUS_BAD_INTERLEAVE, std::to_string(interleave));
  if (options.stereo && options.loop_point) return Fail(out, MSG_STREAM_LOOP, STATUS_USAGE);

  const std::string& input_path = options.input_path;
  // Only a regular file is read (a FIFO would hold the program for ever).
  base::Result<int> opened = base::OpenRegularFile(input_path);
  if (!opened) {
    if (opened.Failure().Code() == base::ErrorCode::BadFormat)
      return Fail(out, MSG_NOT_SOUND, STATUS_NOT_SOUND, input_path, "not a regular file");
    return Fail(out, MSG_NOT_FOUND, STATUS_NOT_FOUND, input_path);
  }
  ::close(*opened);

  SoundRequest request;
  request.rate = static_cast<uint32_t>(options.rate.value_or(0));
  request.keep_channels = options.stereo;
  base::Result<Sound> sound = ReadSound(input_path, request);
  if (!sound) {
    switch (sound.Failure().Code()) {
    case base::ErrorCode::Truncated:
      return Fail(out, MSG_NO_FRAMES, STATUS_NO_SAMPLES);
    case base::ErrorCode::BadFormat:
      return Fail(out, MSG_NOT_SOUND, STATUS_NOT_SOUND, input_path, sound.Failure().Message());
    default:
      return Fail(out, MSG_READ_FAILED, STATUS_READ_FAILED, input_path);
    }
  }
  const int64_t sample_count = static_cast<int64_t>(sound->channels[0].size());

  // The loop in the file's samples, checked there, then moved to the
  // converted rate. -p wins over the file's own loop; a stream has none.
  std::optional<LoopPoints> loop;
  if (options.loop_point) {
    loop = options.loop_point;
    if (loop->end == 0) loop->end = sound->file_frames;
  } else if (!options.stereo) {
    loop = sound->file_loop;
  }
  if (loop) {
    if (!PlaceLoop(sound->file_frames, *loop))
      return Fail(out, MSG_BAD_LOOP, STATUS_BAD_LOOP, LoopText(*loop), std::to_string(sound->file_frames));
    loop = ScaleLoop(*loop, sound->file_rate, sound->rate);
    // Rounding may move a point one sample past the converted sound.
    loop->end = std::min(loop->end, sample_count);
    loop->start = std::min(loop->start, loop->end - 1);
    if (!PlaceLoop(sample_count, *loop))
      return Fail(out, MSG_BAD_LOOP, STATUS_BAD_LOOP, LoopText(*loop), std::to_string(sample_count));
  }

  if (base::IsSameFile(input_path, output_path))
    return Fail(out, MSG_SAME_FILE, STATUS_SAME_FILE, output_path);

  std::vector<uint8_t> file;
  if (options.stereo) {
    const EncoderMode mode = options.quality ? EncoderMode::Quality : EncoderMode::Classic;
    std::vector<std::vector<uint8_t>> channels;
    // Each channel has its own encoder, so its own decoder state.
    for (const std::vector<int16_t>& channel : sound->channels)
      channels.push_back(EncodeBlocks(WholeBlocks(channel), mode, threads));
    file = BuildStreamHeader(static_cast<uint32_t>(channels[0].size()), sound->rate,
                             static_cast<uint32_t>(interleave), static_cast<uint16_t>(channels.size()),
                             VagName(output_path));
    const std::vector<uint8_t> chunks = InterleaveChannels(channels, static_cast<uint32_t>(interleave));
    file.insert(file.end(), chunks.begin(), chunks.end());
  } else {
    const std::vector<uint8_t> blocks = MonoBlocks(sound->channels[0], loop, options, threads);
    if (options.header) {
      // As for a plain WAV file: the size counts the silent block too.
      const uint32_t data_size = static_cast<uint32_t>(adpcm::BLOCK_BYTES + blocks.size());
      const VagHeader header = BuildVagHeader(data_size, sound->rate, VagName(output_path));
      file.assign(header.begin(), header.end());
      file.resize(file.size() + adpcm::BLOCK_BYTES, 0);
    }
    file.insert(file.end(), blocks.begin(), blocks.end());
  }

  base::AtomicFile output;
  if (!output.Open(output_path)) return Fail(out, MSG_CANNOT_CREATE, STATUS_CANNOT_CREATE);
  if (!output.Write(file) || !output.Commit()) return Fail(out, MSG_WRITE_FAILED, STATUS_WRITE_FAILED);
  return STATUS_OK;
}

} // namespace spuenc
