#pragma once

// The WAV files soundscope writes: 16-bit mono PCM.
//
// Plain (the "Save to Wav File" layout, 44-byte header; integers
// little-endian):
//   0  "RIFF"   4  PCM bytes + 36   8  "WAVE"
//   12 "fmt "   16 16   20 1 (PCM)  22 1 (mono)  24 rate  28 2 * rate
//   32 2 (bytes per frame)  34 16 (bits)
//   36 "data"   40 PCM bytes        44 the samples
//
// Looped (the files of "Save All Samples"): the same, followed by a
// standard "smpl" chunk of 68 bytes after the data, so that samplers and
// audio editors loop the sound:
//   0 "smpl"  4 60 (chunk size)
//   8 manufacturer 0   12 product 0   16 sample period in ns (1e9 / rate)
//   20 MIDI unity note 60   24 pitch fraction 0   28 SMPTE format 0
//   32 SMPTE offset 0   36 loop count 1   40 sampler data 0
//   44 cue point id 0   48 loop type 0 (forward)   52 loop start (frame)
//   56 loop end (frame, the last one played, inclusive)
//   60 fraction 0   64 play count 0 (forever)
// Then a "LIST" chunk of type "INFO" holding one "ICMT" comment that says
// the same for people and for tools that show only comments (sox --i,
// ffprobe): "loop start 56, end 279 (sample frames)", zero-terminated,
// padded to an even length.
// The RIFF size then covers both chunks too. (Samples are two bytes
// each, so the data chunk never needs a pad byte before it.)

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace soundscope {

inline constexpr size_t WAV_HEADER_BYTES = 44;
inline constexpr size_t SMPL_CHUNK_BYTES = 68;
inline constexpr uint32_t SMPL_UNITY_NOTE = 60;

// The comment's text for a loop from frame `start` to frame `end` (inclusive).
std::string LoopComment(size_t start, size_t end);

std::vector<uint8_t> BuildWavFile(std::span<const int16_t> pcm, uint32_t rate);

// With a "smpl" chunk when `loop_start` (a sample index within `pcm`) is
// given; the loop runs from there to the last sample. Without a loop it is
// the plain file. `rate` must not be 0.
std::vector<uint8_t> BuildLoopedWavFile(std::span<const int16_t> pcm, uint32_t rate,
                                        std::optional<size_t> loop_start);

} // namespace soundscope
