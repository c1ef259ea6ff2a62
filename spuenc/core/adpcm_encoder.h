#pragma once

// Encoder for the console's 4-bit ADPCM blocks (layout in adpcm_block.h).
//
// For each block of 28 samples the encoder tries the five predictor filters
// on the clipped input, keeps the one whose residual has the smallest peak,
// derives the block's shift from that peak, and quantizes the residual with
// noise feedback: the quantization error of earlier samples is folded into
// later ones. All arithmetic is in double precision. The state carries over
// from block to block, so one AdpcmEncoder serves one sound, fed its blocks
// in order.

#include "spuenc/core/adpcm_block.h"

#include <array>
#include <cstdint>
#include <span>

namespace spuenc {

using BlockSamples = std::span<const int16_t, adpcm::SAMPLES_PER_BLOCK>;
using Residuals = std::array<double, adpcm::SAMPLES_PER_BLOCK>;
using QuantizedBlock = std::array<int16_t, adpcm::SAMPLES_PER_BLOCK>;
using EncodedBlock = std::array<uint8_t, adpcm::BLOCK_BYTES>;

struct FilterAndShift {
  int filter = 0;
  int shift = 0;
  Residuals residuals{}; // the chosen filter's residuals
};

// Input samples are clipped to this range before prediction.
inline constexpr int CLIP_HIGH = 30719;
inline constexpr int CLIP_LOW = -30720;

class AdpcmEncoder {
public:
  // Encodes one block: SelectFilterAndShift, QuantizeBlock, then packing.
  EncodedBlock EncodeBlock(BlockSamples samples, uint8_t flag);

  // Picks the filter with the smallest residual peak (ties keep the lower
  // number; a peak of 7 or less stops the search and forces filter 0) and
  // the shift for that peak. Updates the analysis history.
  FilterAndShift SelectFilterAndShift(BlockSamples samples);

  // Quantizes the residuals to 16-bit values whose top four bits are the
  // block's values. Updates the error history.
  QuantizedBlock QuantizeBlock(const Residuals& residuals, int filter, int shift);

private:
  double m_history1 = 0.0; // last clipped input sample of the previous block
  double m_history2 = 0.0; // the clipped sample before that
  double m_error1 = 0.0;   // feedback error of the previous sample
  double m_error2 = 0.0;   // feedback error of the sample before that
};

// The shift for a residual peak b (0..30720): 0 for large peaks up to 12
// for peaks of 6 or less.
int ShiftForPeak(int32_t b);

// Packs 28 quantized values into the 16-byte block.
EncodedBlock PackBlock(int filter, int shift, uint8_t flag, const QuantizedBlock& values);

// The flag byte of block `index` (from 0) of a sound, given how many
// samples remained before that block.
uint8_t BlockFlag(uint32_t index, int64_t remaining_before, bool loop);

} // namespace spuenc
