#pragma once

// The console's own ADPCM decoder, in its integer arithmetic (block layout
// in adpcm_block.h). This is the yardstick of the encoders: whatever they
// write is judged by what this decoder plays.
//
// For a four-bit value n, shift s and filter f:
//   t  = (int16)(n << 12) >> s
//   t += (h1 * K0[f] + h2 * K1[f] + 32) >> 6      (arithmetic shift)
//   t  = clamp(t, -32768, 32767);  h2 = h1;  h1 = t
// The history (h1, h2) runs on from block to block.

#include "base/error.h"
#include "spuenc/core/adpcm_block.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace spuenc {

// The last two decoded samples: h1 the latest.
struct DecoderHistory {
  int32_t h1 = 0;
  int32_t h2 = 0;
  bool operator==(const DecoderHistory&) const = default;
};

// The prediction of filter f (0..4) from the history.
inline int32_t DecoderPrediction(int filter, const DecoderHistory& history) {
  return (history.h1 * adpcm::DECODER_K0[filter] + history.h2 * adpcm::DECODER_K1[filter] + 32) >> 6;
}

// Decodes one value (-8..7) with shift 0..12 and filter 0..4, moving the
// history on. For shifts up to 12, (int16)(n << 12) >> s is n * 2^(12 - s).
inline int32_t DecodeSample(int value, int shift, int filter, DecoderHistory& history) {
  int32_t t = (value * 4096) >> shift;
  t += DecoderPrediction(filter, history);
  t = std::clamp(t, int32_t{-32768}, int32_t{32767});
  history.h2 = history.h1;
  history.h1 = t;
  return t;
}

// Decodes one 16-byte block into 28 samples. A filter above 4 or a shift
// above 12 is no block this system writes: BadFormat, history untouched.
base::Status DecodeBlock(std::span<const uint8_t, adpcm::BLOCK_BYTES> block, DecoderHistory& history,
                         std::span<int16_t, adpcm::SAMPLES_PER_BLOCK> out);

// Decodes a run of blocks (no VAG header) from fresh history, every block
// in order whatever its flags. The size must be a whole number of blocks.
base::Result<std::vector<int16_t>> DecodeBlocks(std::span<const uint8_t> blocks);

} // namespace spuenc
