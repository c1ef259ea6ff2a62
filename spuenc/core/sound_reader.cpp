/*
 * Carries a sound file through in blocks of 65536 frames. Each block is decoded to float, averaged
 * to one channel unless the channels are kept, resampled if the target rate differs from the
 * file's, and rounded to 16 bits as it is appended. Mixing comes before resampling, so a mono
 * request runs the resampler on a single channel. One resampler serves the whole file because it
 * holds state between blocks, and it has to be emptied after the last one.
 */
#include "spuenc/core/sound_reader.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace spuenc {
namespace {

constexpr sf_count_t READ_FRAMES = 65536;

// unique_ptr skips its deleter for a null pointer, so a failed open is never closed.
struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct SoxrDeleter {
  void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// Full scale is 32768, so -1.0 maps to -32768, while 1.0 would give 32768 and is held at 32767.
// The clamp has to come before the cast, since converting an out-of-range double to int16_t is
// undefined.
int16_t ToSample(float value) {
  const double scaled = std::nearbyint(static_cast<double>(value) * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

// Appends `frames` interleaved frames of `width` channels to `out`.
void Append(const float* frames, size_t count, int width, std::vector<std::vector<int16_t>>& out) {
  for (size_t f = 0; f < count; ++f) {
    for (int c = 0; c < width; ++c) out[c].push_back(ToSample(frames[f * width + c]));
  }
}

std::optional<LoopPoints> FileLoop(SNDFILE* file) {
  SF_INSTRUMENT instrument{};
  if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE) return std::nullopt;
  // SF_INSTRUMENT holds 16 loop entries, so the file's own count must not carry the index past
  // them.
  const int count = std::clamp(instrument.loop_count, 0, 16);
  for (int i = 0; i < count; ++i) {
    // The library gives the end one past the last sample of the loop.
    if (instrument.loops[i].mode == SF_LOOP_FORWARD)
      return LoopPoints{instrument.loops[i].start, instrument.loops[i].end};
  }
  return std::nullopt;
}

} // namespace

uint32_t TargetRate(uint32_t file_rate, uint32_t requested) {
  if (requested != 0) return requested;
  return std::min(file_rate, RATE_CEILING);
}

base::Result<Sound> ReadSound(const std::string& path, const SoundRequest& request) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    // No handle exists after a failed open; null asks the library for the error of that attempt.
    const std::string reason = sf_strerror(nullptr);
    return base::Error(base::ErrorCode::BadFormat, reason);
  }
  // Both values are divisors further down: the channel count in the mix, the file rate in `ratio`.
  if (info.channels < 1 || info.samplerate < 1)
    return base::Error(base::ErrorCode::BadFormat, "no channel or no sample rate");
  if (info.frames < 1) return base::Error(base::ErrorCode::Truncated, "no frame");

  Sound sound;
  sound.file_rate = static_cast<uint32_t>(info.samplerate);
  sound.file_frames = info.frames;
  sound.file_loop = FileLoop(file.get());
  sound.rate = TargetRate(sound.file_rate, request.rate);
  const int width = request.keep_channels ? info.channels : 1;
  sound.channels.resize(static_cast<size_t>(width));

  std::unique_ptr<soxr, SoxrDeleter> resampler;
  // At equal rates `resampler` stays null, and the read loop takes that as the sign to append
  // directly.
  if (sound.rate != sound.file_rate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    resampler.reset(soxr_create(sound.file_rate, sound.rate, static_cast<unsigned>(width), &error, &io,
                                &quality, nullptr));
    if (error != nullptr || !resampler) return base::Error(base::ErrorCode::Io, error ? error : "resampler");
  }
  const double ratio = static_cast<double>(sound.rate) / sound.file_rate;
  for (auto& channel : sound.channels)
    channel.reserve(static_cast<size_t>(static_cast<double>(info.frames) * ratio) + 64);

  std::vector<float> frames(static_cast<size_t>(READ_FRAMES * info.channels));
  std::vector<float> mixed(static_cast<size_t>(READ_FRAMES * width));
  std::vector<float> converted;
  // Room for one block's output and some slack: 48000 to 44100 Hz gives ceil(65536 * 0.91875) + 64
  // = 60276 frames.
  if (resampler) converted.resize(static_cast<size_t>(std::ceil(READ_FRAMES * ratio) + 64) * width);
  sf_count_t total = 0;
  bool flushed = false;
  while (!flushed) {
    const sf_count_t got = sf_readf_float(file.get(), frames.data(), READ_FRAMES);
    if (got < 0) return base::Error(base::ErrorCode::Io, sf_strerror(file.get()));
    total += got;
    const float* block = frames.data();
    if (!request.keep_channels && info.channels > 1) {
      for (sf_count_t f = 0; f < got; ++f) {
        double sum = 0.0;
        for (int c = 0; c < info.channels; ++c) sum += frames[f * info.channels + c];
        mixed[f] = static_cast<float>(sum / info.channels);
      }
      block = mixed.data();
    }
    // A short read marks the end. A file of exactly 131072 frames needs a third read that returns
    // 0, and the resampler is then emptied without any new input.
    const bool last = got < READ_FRAMES;
    if (!resampler) {
      Append(block, static_cast<size_t>(got), width, sound.channels);
      flushed = last;
      continue;
    }
    // The input is handed over whole; the output is drained until the
    // resampler has nothing more for it (at the end: nothing at all).
    size_t offered = static_cast<size_t>(got);
    const float* next = block;
    // Before the last block this ends once the input is used up; output still held in the
    // resampler comes out in later calls. On the last block it goes on until `flushed` is set.
    do {
      size_t used = 0;
      size_t made = 0;
      const size_t room = converted.size() / width;
      const bool ending = last && offered == 0; // no input: the resampler empties its tail
      const soxr_error_t error = soxr_process(resampler.get(), ending ? nullptr : next, offered, &used,
                                              converted.data(), room, &made);
      if (error != nullptr) return base::Error(base::ErrorCode::Io, error);
      Append(converted.data(), made, width, sound.channels);
      next += used * width;
      offered -= used;
      // A completely filled buffer may mean that more is waiting, so only a call that leaves room
      // ends the flush.
      if (ending && made < room) flushed = true;
    } while (offered > 0 || (last && !flushed));
  }
  if (total < 1 || sound.channels[0].empty()) return base::Error(base::ErrorCode::Truncated, "no frame");
  return sound;
}

} // namespace spuenc
