#pragma once

// Any sound file the sound file library reads (WAV of any sample format
// and chunks, AIFF, FLAC, Ogg Vorbis and Opus, MP3 where the library has
// it), turned into 16-bit samples at the rate the encoder is asked for.
// This reader is the only place that knows the file and resampling
// libraries.
//
// Channels are mixed to mono (the mean of the channels) unless they are
// kept. The rate is converted in the resampler's high-quality setting; at
// the file's own rate the samples pass unchanged. Samples become 16-bit by
// rounding and clipping, without dither, so the same sound in two
// containers gives the same samples.

#include "base/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace spuenc {

// A loop in sample positions: the sound repeats from `start` once the
// sample before `end` has played (end is exclusive).
struct LoopPoints {
  int64_t start = 0;
  int64_t end = 0;
  bool operator==(const LoopPoints&) const = default;
};

struct SoundRequest {
  uint32_t rate = 0;          // 0: the file's rate, and RATE_CEILING when the file's is higher
  bool keep_channels = false; // false: mixed to mono
};

// The rate a file above it is converted to when no rate is asked for.
inline constexpr uint32_t RATE_CEILING = 44100;

struct Sound {
  uint32_t rate = 0;                          // of `channels`
  std::vector<std::vector<int16_t>> channels; // one per channel, all the same length
  uint32_t file_rate = 0;
  int64_t file_frames = 0;
  std::optional<LoopPoints> file_loop; // the first forward loop of the file's sampler data, in file frames
};

// The rate a file of rate `file_rate` is converted to for `requested`.
uint32_t TargetRate(uint32_t file_rate, uint32_t requested);

// Reads the whole file. NotFound: it cannot be opened; BadFormat: the
// library reads no sound from it (its message says why); Truncated: it
// holds no frame; Io: reading or converting failed half-way.
base::Result<Sound> ReadSound(const std::string& path, const SoundRequest& request);

} // namespace spuenc
