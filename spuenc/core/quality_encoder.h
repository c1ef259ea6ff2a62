#pragma once

// The high-quality block encoder (spuenc -Q). Unlike AdpcmEncoder, which
// picks each block's filter and shift from the input alone, it encodes
// every block against the console decoder's real state and keeps what the
// decoder will play best:
//   1. for each of the five filters, the shift the block's prediction
//      residual needs, and its neighbours, are tried with nearest-value
//      quantization (block_search.h, GreedyCost);
//   2. the cheapest few of those pairs are searched again with a trellis
//      that weighs each value by the error it leaves downstream (the
//      cheapest always; the others unless far behind, refine_within);
//   3. the block with the smallest squared error through the decoder wins,
//      and its decoder history carries on into the next block.
// All arithmetic is in integers, so the output depends on the input alone.
// The input is not clipped as AdpcmEncoder clips it: the search sees the
// decoder's own clamping, so loud input is aimed at as it is. The cost is
// the plain squared error (no noise shaping): what the signal-to-noise
// ratio measures. One QualityEncoder serves one sound, fed its blocks in
// order.

#include "spuenc/core/adpcm_decoder.h"
#include "spuenc/core/adpcm_encoder.h"
#include "spuenc/core/block_search.h"

namespace spuenc {

inline constexpr int MAX_REFINED = 8;

// The defaults were measured on the benchmark's sounds. Every shift of
// every filter through a trellis of 16 paths gains at most 0.1 dB more
// (0.45 dB on a 7 kHz tone) at three to five times the time; shifts beyond
// one either side gain nothing; refining 5 pairs instead of 3 gains up to
// 0.15 dB on high tones for about a quarter more time.
struct QualitySettings {
  int shifts_below = 1;  // shifts tried below the residual's own
  int shifts_above = 1;  // and above it
  int refined = 5;       // filter and shift pairs that get the trellis (1..MAX_REFINED)
  int trellis_width = 8; // paths the trellis keeps
  // A pair after the cheapest gets the trellis only if its nearest-value
  // cost is at most this many times the best block found so far (0: every
  // pair does). A trellis seldom cuts a block's cost to under a quarter of
  // its nearest-value cost, so such a pair seldom wins; skipping them
  // saves about a sixth of -Q's time and costs at most 0.03 dB on the
  // benchmark's sounds (a loud 110 Hz tone), nothing measurable on most.
  int refine_within = 4;
};

class QualityEncoder {
public:
  QualityEncoder() = default;
  explicit QualityEncoder(const QualitySettings& settings) : m_settings(settings) {}
  // An encoder that takes up a sound where the decoder's history is `start`.
  QualityEncoder(const QualitySettings& settings, const DecoderHistory& start)
      : m_settings(settings), m_history(start) {}

  // Encodes one block (the same layout and flag byte as AdpcmEncoder).
  EncodedBlock EncodeBlock(BlockSamples samples, uint8_t flag);

  // Picks the block's filter, shift and values; moves the history on.
  BlockChoice ChooseBlock(BlockSamples samples);

  // The decoder's history after the blocks encoded so far.
  const DecoderHistory& History() const { return m_history; }
  const QualitySettings& Settings() const { return m_settings; }

private:
  QualitySettings m_settings;
  DecoderHistory m_history;
};

// The largest shift (the finest step, 2^(12 - shift)) whose eight steps
// still reach `peak`: 12 (step 1) for peaks up to 8, down to 0 (step 4096).
int ShiftForResidual(int32_t peak);

} // namespace spuenc
