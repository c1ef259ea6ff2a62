#pragma once

// TrellisSearch (block_search.h) for widths up to 8 on processors with
// AVX2, with the same result. Each sample's up to sixteen children are all
// made first; each child's place among them is counted in vector lanes
// (how many children are cheaper); the survivors are then read off in
// that order. TrellisSearch offers the children one by one instead, and
// each offer is a run of hard-to-predict branches: that made up most of
// -Q's time.

#include "spuenc/core/block_search.h"

namespace spuenc {

inline constexpr int RANKED_TRELLIS_MAX_WIDTH = 8;

// True where RankedTrellisSearch may be called: an x86-64 processor with
// AVX2 (asked once, when first needed) and a width of 1..8.
bool RankedTrellisRuns(int width);

// TrellisSearch's search; call it only where RankedTrellisRuns(width).
BlockChoice RankedTrellisSearch(const int16_t* input, int filter, int shift, DecoderHistory history,
                                int width, int64_t give_up);

} // namespace spuenc
