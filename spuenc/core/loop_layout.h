#pragma once

// Where a loop lands in the blocks. The console repeats from the start of
// a block, so the sound is moved later by up to 27 samples of silence until
// the loop start falls on a block boundary. The block that holds the loop
// end is the last one written: it carries the end and repeat flags, and
// nothing after the loop end is kept. When the loop's length is not a
// whole number of blocks, that block is filled up with the loop's first
// samples, which is what plays after the loop end anyway.
//
// Flags: every block carries the repeat flag, the loop start block the
// loop-start flag as well, and the last block the end flag (a loop of one
// block carries all three).

#include "base/error.h"
#include "spuenc/core/sound_reader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace spuenc {

struct LoopLayout {
  int64_t padding = 0;      // silent samples put before the sound (0..27)
  uint32_t start_block = 0; // the block the loop starts at
  uint32_t block_count = 0; // the blocks written; the last one holds the loop end
};

// The loop moved to another rate (positions rounded to the nearest sample).
LoopPoints ScaleLoop(const LoopPoints& loop, uint32_t from_rate, uint32_t to_rate);

// BadValue when the loop does not lie within a sound of `sample_count`
// samples: start from 0, end after start and at most sample_count.
base::Result<LoopLayout> PlaceLoop(int64_t sample_count, const LoopPoints& loop);

// The samples the blocks are encoded from: the padding, the sound up to the
// loop end, then the loop's first samples up to the end of the last block.
std::vector<int16_t> LaidOutSamples(std::span<const int16_t> samples, const LoopPoints& loop,
                                    const LoopLayout& layout);

uint8_t LoopBlockFlag(uint32_t index, const LoopLayout& layout);

} // namespace spuenc
