#pragma once

// Sound banks: a header that lists programs, tones and a table of sample
// sizes, and a body that holds the samples' ADPCM blocks one after another.
// A ".vab" file is header and body in one; a ".vh" file is the header alone
// and its body is the ".vb" file of the same base name beside it.
//
// Header layout (integers little-endian):
//   0x00      4    magic "pBAV"
//   0x04      4    version (5 to 7 occur; not checked)
//   0x08      4    bank id
//   0x0C      4    total size of header and body
//   0x10      2    reserved
//   0x12      2    programs in use (0-128)
//   0x14      2    tones in use (all programs together)
//   0x16      2    samples in the size table (0-254)
//   0x18      4    master volume, master pan, two attribute bytes
//   0x1C      4    reserved
//   0x20      2048 128 program records of 16 bytes; byte 0 of each is the
//                  count of tones it has (0-16). A program without tones
//                  has no tone records
//   0x820     512 per program in use: 16 tone records of 32 bytes each, for
//                  the programs that have tones, in program order. In a
//                  tone record: byte 4 centre note (0-127), byte 5 fine tune
//                  (0-127, 128ths of a semitone), bytes 0x1C-0x1D (signed)
//                  the program it belongs to, bytes 0x1E-0x1F (signed) the
//                  number of the sample it plays (1 = the first)
//   then      512  the size table: 256 16-bit entries; entry 0 is unused,
//                  entry n (1..samples) is the size of sample n in 8-byte
//                  units
// The header is 0x820 + 512 * programs + 512 bytes; the body follows it in
// a .vab file. Sample n starts in the body after samples 1..n-1.
//
// Rate: a tone plays its sample at 44100 Hz on its centre note (plus the
// fine tune), so the rate at which the sample sounds as recorded on middle C
// (note 60) is 44100 * 2^((60 - centre - fine / 128) / 12), rounded. Loops
// come from the samples' own block flags (SetLoopFromBlocks).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "soundscope/core/found_sample.h"

namespace soundscope {

inline constexpr uint32_t BANK_MAGIC_BYTES = 4; // "pBAV"
inline constexpr size_t BANK_FIXED_HEADER = 0x820;
inline constexpr size_t BANK_PROGRAM_SLOTS = 128;
inline constexpr size_t BANK_TONES_PER_PROGRAM = 16;
inline constexpr size_t BANK_TONE_BYTES = 32;
inline constexpr size_t BANK_SIZE_TABLE_BYTES = 512;
inline constexpr size_t BANK_MAX_SAMPLES = 254;

struct BankTone {
  int program = 0;    // 0-127
  int tone = 0;       // 0-15 within the program
  int sample = 0;     // 1-based number in the size table
  uint8_t centre = 60;
  uint8_t fine = 0;
};

struct SoundBank {
  size_t header_bytes = 0;            // where the body starts in a .vab file
  std::vector<uint32_t> sample_bytes; // sample n at [n - 1], in bytes
  std::vector<uint64_t> sample_offsets; // in the body, same order
  std::vector<BankTone> tones;        // in program order, then tone order
  uint64_t BodyBytes() const;         // the sum of the samples' sizes
};

// Whether `bytes` starts with the bank magic.
bool IsBankHeader(std::span<const uint8_t> bytes);

// Parses a header (any bytes after it are ignored). Errors: BadFormat for a
// wrong magic or counts out of range, Truncated for a header shorter than
// its counts make it, both with expected and found.
base::Result<SoundBank> ParseBankHeader(std::span<const uint8_t> bytes);

// 44100 * 2^((60 - centre - fine / 128) / 12), rounded, at least 1.
uint32_t BankToneRate(uint8_t centre, uint8_t fine);

// The samples of `bank` whose body holds `body_bytes` bytes (and starts at
// `body_offset` in its file: header_bytes for a .vab, 0 for a .vb): one per
// tone (program and tone set, rate from the tone), then one for every
// sample no tone plays (tone -1, no rate). Blocks, end block and loop come
// from `body` (the body file's bytes, from body_offset on). Truncated when
// a sample reaches past the body, naming the sample, its end and the body's
// size; BadFormat when a tone names a sample the table does not have.
base::Result<std::vector<FoundSample>> BankSamples(const SoundBank& bank, std::span<const uint8_t> body,
                                                   uint64_t body_offset);

} // namespace soundscope
