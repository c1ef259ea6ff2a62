#pragma once

// The part of a WAV file that the encoder reads: a 16-bit mono PCM file
// whose fmt chunk starts at offset 12 and whose data chunk follows it
// directly. All fields are little-endian.
//
//   offset   size  field
//   8        4     form type "WAVE"
//   12       3     "fmt" (the fourth character is not examined)
//   16       4     fmt chunk size F; the data chunk is expected at 20 + F
//   20       2     format tag, 1 = PCM
//   22       2     channel count, 1
//   24       4     sample rate
//   34       2     bits per sample, 16
//   20 + F   4     "data"
//   24 + F   4     data size in bytes
//   28 + F   ...   samples, signed 16-bit
//
// The RIFF tag and size at 0 and 4 are not examined, and no other chunk is
// looked for: a chunk between fmt and data makes the file unusable.

#include <cstdint>
#include <span>

namespace spuenc {

// Checks in the order the fields are checked; the first failure wins.
enum class WavCheck {
  Ok,
  NotWav,      // "WAVE" or "fmt" missing
  NotPcm,      // format tag is not 1
  NotMono,     // channel count is not 1
  Not16Bit,    // bits per sample is not 16
  NoDataChunk, // no "data" tag at 20 + F
};

inline constexpr size_t WAV_FORMAT_BYTES = 36; // bytes 0..35: everything up to bits per sample
inline constexpr size_t WAV_DATA_HEADER_BYTES = 8;

struct WavFormat {
  WavCheck check = WavCheck::NotWav;
  uint32_t sample_rate = 0;
  uint64_t data_chunk_offset = 0; // 20 + F
};

struct WavData {
  WavCheck check = WavCheck::NoDataChunk;
  uint32_t data_size = 0; // bytes, as the chunk claims
};

// The sample rates a VAG header is given: from 1 Hz up to the fastest rate
// the console plays a sample at, four times 44100 Hz (pitch 0x4000). The
// header's 32-bit field would hold more, but no player could use it.
inline constexpr uint32_t MIN_SAMPLE_RATE = 1;
inline constexpr uint32_t MAX_SAMPLE_RATE = 4 * 44100;

bool IsUsableSampleRate(uint32_t rate);

// `head` is the file's first bytes (up to WAV_FORMAT_BYTES). A field that
// the file is too short to hold fails its own check.
WavFormat CheckWavFormat(std::span<const uint8_t> head);

// `chunk` is the bytes at the data chunk offset (up to WAV_DATA_HEADER_BYTES).
WavData CheckDataChunk(std::span<const uint8_t> chunk);

} // namespace spuenc
