// Where a loop lands in the blocks, and what fills the block that holds
// its end.

#include "spuenc/core/loop_layout.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using spuenc::LoopLayout;
using spuenc::LoopPoints;

TEST(LoopLayout, PlacesTheLoopOnBlocks) {
  struct Row {
    const char* name;
    int64_t count;
    LoopPoints loop;
    bool ok;
    LoopLayout want;
  };
  const Row rows[] = {
      {"start on a block", 280, {56, 112}, true, {0, 2, 4}},
      {"start off the grid is padded", 280, {10, 100}, true, {18, 1, 5}},
      {"start 0", 100, {0, 100}, true, {0, 0, 4}},
      {"a loop within one block", 100, {29, 30}, true, {27, 2, 3}},
      {"end at the sound's end", 100, {99, 100}, true, {13, 4, 5}},
      {"start at the end", 100, {100, 100}, false, {}},
      {"end past the end", 100, {10, 101}, false, {}},
      {"end before start", 100, {50, 40}, false, {}},
      {"negative start", 100, {-1, 40}, false, {}},
  };
  for (const Row& row : rows) {
    const auto layout = spuenc::PlaceLoop(row.count, row.loop);
    ASSERT_EQ(layout.Ok(), row.ok) << row.name;
    if (!row.ok) continue;
    EXPECT_EQ(layout->padding, row.want.padding) << row.name;
    EXPECT_EQ(layout->start_block, row.want.start_block) << row.name;
    EXPECT_EQ(layout->block_count, row.want.block_count) << row.name;
    EXPECT_EQ((row.loop.start + layout->padding) % 28, 0) << row.name;
  }
}

TEST(LoopLayout, LastBlockGoesOnWithTheLoopStart) {
  std::vector<int16_t> samples(200);
  std::iota(samples.begin(), samples.end(), int16_t{1});
  const LoopPoints loop{10, 100}; // 90 samples: the last block holds 18 after the end
  const LoopLayout layout = *spuenc::PlaceLoop(200, loop);
  const std::vector<int16_t> out = spuenc::LaidOutSamples(samples, loop, layout);
  ASSERT_EQ(out.size(), 5u * 28);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(out[i], 0) << i;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(out[18 + i], samples[i]) << i;
  for (int i = 0; i < 22; ++i) EXPECT_EQ(out[118 + i], samples[10 + i]) << "fill " << i;
  const uint8_t flags[] = {2, 6, 2, 2, 3};
  for (uint32_t b = 0; b < 5; ++b) EXPECT_EQ(spuenc::LoopBlockFlag(b, layout), flags[b]) << b;
  // One block that is its own loop: start, repeat and end.
  EXPECT_EQ(spuenc::LoopBlockFlag(2, *spuenc::PlaceLoop(100, {29, 30})), 7);
}

TEST(LoopLayout, ScalesWithTheRate) {
  EXPECT_EQ(spuenc::ScaleLoop({48000, 96000}, 48000, 44100), (LoopPoints{44100, 88200}));
  EXPECT_EQ(spuenc::ScaleLoop({3, 7}, 44100, 44100), (LoopPoints{3, 7}));
  EXPECT_EQ(spuenc::ScaleLoop({1, 3}, 2, 3), (LoopPoints{2, 5})); // 1.5 and 4.5 round away from zero
}

} // namespace
