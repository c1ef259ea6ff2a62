#pragma once

// Closed-loop searches for one block's 28 values under a given filter and
// shift: each value is chosen against the console decoder's real state
// (adpcm_decoder.h), and the cost is the squared difference between the
// input and what the decoder will play.

#include "spuenc/core/adpcm_decoder.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace spuenc {

inline constexpr int64_t NO_COST = std::numeric_limits<int64_t>::max();

struct BlockChoice {
  int filter = 0;
  int shift = 0;
  std::array<int8_t, adpcm::SAMPLES_PER_BLOCK> values{}; // -8..7
  int64_t cost = NO_COST;                                // sum of squared errors
  DecoderHistory end;                                    // the decoder's history after the block
};

// The cost of taking, sample by sample, the value whose decoded sample is
// nearest the input. Stops early and returns NO_COST once the cost passes
// `give_up`.
int64_t GreedyCost(const int16_t* input, int filter, int shift, DecoderHistory history, int64_t give_up);

// For each filter, the largest |x - prediction| over the block, the
// prediction made from the input itself (`history` before the first
// sample). With AVX2 (chosen when the program runs) the samples go side
// by side; the peaks are the same either way.
void ResidualPeaks(const int16_t* input, DecoderHistory history,
                   std::span<int32_t, adpcm::FILTER_COUNT> peaks);

// GreedyCost, without a bound, of several filter and shift pairs from the
// same history: costs[i] for pairs[i]. The pairs' runs do not depend on
// one another, so on a processor with AVX2 (chosen when the program runs)
// sixteen of them go side by side; elsewhere one after another. Both give
// the same costs.
struct SearchPair {
  int filter = 0;
  int shift = 0;
};
void GreedyCosts(const int16_t* input, std::span<const SearchPair> pairs, DecoderHistory history,
                 std::span<int64_t> costs);

// Keeps the `width` cheapest paths (1..MAX_TRELLIS_WIDTH) through the
// block, each sample extending every path with the two values whose
// decoded samples lie nearest the input on either side; paths that reach
// the same decoder history merge into the cheaper one. Returns the
// cheapest complete path, or a choice with cost NO_COST when every path
// passed `give_up`. Widths up to 8 run as RankedTrellisSearch
// (ranked_trellis.h) where the processor has AVX2, with the same result.
inline constexpr int MAX_TRELLIS_WIDTH = 16;
BlockChoice TrellisSearch(const int16_t* input, int filter, int shift, DecoderHistory history, int width,
                          int64_t give_up);

// TrellisSearch offering each child in turn to the survivors: what it runs
// where the ranked search (ranked_trellis.h) does not, and the yardstick
// the ranked search is tested against.
BlockChoice TrellisSearchOneByOne(const int16_t* input, int filter, int shift, DecoderHistory history,
                                  int width, int64_t give_up);

} // namespace spuenc
