#include "soundscope/core/sample_scan.h"

#include <gtest/gtest.h>

#include "soundscope/tests/sound_image.h"

namespace soundscope {
namespace {

using test::SoundImage;
using Starts = std::vector<uint32_t>;

TEST(ScanSamples, ListsSamplesWhoseEndLiesMoreThan80BytesOn) {
  struct Row {
    const char* name;
    SoundImage image;
    Starts expected;
  };
  Row rows[] = {
      {"zeros", SoundImage(), {}},
      // A zero block at 0x1000, then seven blocks ending 96 bytes on.
      {"after a zero block", std::move(SoundImage().Blocks(0x1010, {0, 0, 0, 0, 0, 0, 1})), {0x1010}},
      // Six blocks: the end block lies 80 bytes on, not more.
      {"six blocks", std::move(SoundImage().Sample(0x1000, 6)), {}},
      // The short sample's entry is reused by the next.
      {"short then long", std::move(SoundImage().Sample(0x1000, 6).Sample(0x2000, 8)), {0x2000}},
      {"two samples", std::move(SoundImage().Sample(0x1000, 7).Sample(0x1070, 9)), {0x1000, 0x1070}},
      // Below 0x1000 nothing is looked at.
      {"below the scan", std::move(SoundImage().Sample(0x0800, 20)), {}},
      // A sample still open at the end of sound memory.
      {"open at the end",
       std::move(SoundImage().Blocks(SOUND_MEMORY_BYTES - 16 * 8, {0, 0, 0, 0, 0, 0, 0, 0})),
       {}},
      // The last block of memory ends a sample.
      {"ends at the end",
       std::move(SoundImage().Sample(SOUND_MEMORY_BYTES - 16 * 8, 8)),
       {static_cast<uint32_t>(SOUND_MEMORY_BYTES - 16 * 8)}},
      // A lone end block is a one-block sample, never listed.
      {"lone end block", std::move(SoundImage().Blocks(0x1000, {1})), {}},
  };
  for (Row& row : rows) EXPECT_EQ(ScanSamples(row.image.Bytes()), row.expected) << row.name;
}

TEST(ScanSamples, UniformBlocksCountInsideASample) {
  // A zero block in the middle of a sample is one of its blocks: without it
  // the end would lie only 80 bytes after the start.
  SoundImage image;
  image.Blocks(0x1000, {0, 0, 0}).Blocks(0x1040, {0, 0, 1});
  EXPECT_EQ(ScanSamples(image.Bytes()), Starts{0x1000});
}

TEST(ScanSamples, FlagAbove7StepsHalfABlockAndRestartsTheSample) {
  // Three blocks, then a block whose flag byte is 0x10: the walk steps on
  // 8 bytes, outside any sample. The next block that is not uniform starts
  // the sample anew at 0x1038 (a half-block position), which ends 96 bytes
  // later.
  SoundImage image;
  image.Blocks(0x1000, {0, 0, 0});
  image.Raw(0x1030, {0x00, 0x10, 0, 0, 0, 0, 0, 0});
  image.Blocks(0x1038, {0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(ScanSamples(image.Bytes()), Starts{0x1038});
}

TEST(ScanSamples, ReadsNothingPastTheEnd) {
  // A half-block step leaves the walk 8 bytes before the end: that last
  // half block is not uniform (the test would reach past the end) and its
  // flag opens a sample that never ends.
  std::vector<uint8_t> memory(SOUND_MEMORY_BYTES, 0);
  memory[SOUND_MEMORY_BYTES - 16] = 1;
  memory[SOUND_MEMORY_BYTES - 15] = 0x20;
  EXPECT_TRUE(ScanSamples(memory).empty());
  // A shorter image than the console's is walked to its own end.
  std::vector<uint8_t> small(0x1000 + 16 * 7 + 8, 0);
  SoundImage full;
  full.Sample(0x1000, 7);
  std::copy(full.Bytes().begin() + 0x1000, full.Bytes().begin() + 0x1070, small.begin() + 0x1000);
  EXPECT_EQ(ScanSamples(small), Starts{0x1000});
}

TEST(MeasureSample, WalksToTheFirstEndBlockOrTheEndOfMemory) {
  SoundImage image;
  image.Sample(0x1010, 7);
  EXPECT_EQ(MeasureSample(image.Bytes(), 0x1010).bytes, 112u);
  EXPECT_TRUE(MeasureSample(image.Bytes(), 0x1010).has_end_block);

  SoundImage open;
  open.Blocks(SOUND_MEMORY_BYTES - 48, {0, 0, 0});
  const SampleExtent extent = MeasureSample(open.Bytes(), SOUND_MEMORY_BYTES - 48);
  EXPECT_EQ(extent.bytes, 48u);
  EXPECT_FALSE(extent.has_end_block);
  // From a half-block position only whole blocks count.
  EXPECT_EQ(MeasureSample(open.Bytes(), SOUND_MEMORY_BYTES - 40).bytes, 32u);
  EXPECT_EQ(MeasureSample(open.Bytes(), SOUND_MEMORY_BYTES).bytes, 0u);
}

} // namespace
} // namespace soundscope
