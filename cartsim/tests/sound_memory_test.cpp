// The built-in sound memory: real ADPCM samples laid out as the console
// keeps them, and SBD files of the one valid size.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cartsim/sound_memory.h"

namespace {

// Decodes one filter-0 block: each sample is its signed nibble shifted left
// by (12 - shift).
std::vector<int> DecodeFilter0(const uint8_t* block) {
  const int shift = block[0] & 0x0F;
  std::vector<int> out;
  for (int i = 0; i < 28; ++i) {
    const int nibble = (block[2 + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F;
    out.push_back(((nibble ^ 8) - 8) * (1 << (12 - shift)));
  }
  return out;
}

TEST(SoundMemory, DemoSamplesAreWellFormedBlocks) {
  std::vector<cartsim::DemoSample> samples;
  const std::vector<uint8_t> memory = cartsim::MakeDemoSoundMemory(&samples);
  ASSERT_EQ(memory.size(), cartsim::SOUND_MEMORY_SIZE);
  ASSERT_GE(samples.size(), 3u);
  EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + 0x1000, [](uint8_t b) { return b == 0; }));

  bool looped = false, one_shot = false;
  for (const auto& s : samples) {
    SCOPED_TRACE(s.offset);
    (s.looped ? looped : one_shot) = true;
    ASSERT_EQ(s.offset % 16, 0u);
    ASSERT_GE(s.blocks, 7u); // long enough to be listed by a sample scan
    ASSERT_LE(s.offset + s.blocks * 16, memory.size());
    for (size_t i = s.offset - 16; i < s.offset; ++i) EXPECT_EQ(memory[i], 0) << "silence before";
    for (uint32_t b = 0; b < s.blocks; ++b) {
      const uint8_t* block = &memory[s.offset + b * 16];
      EXPECT_EQ(block[0] >> 4, 0) << "filter, block " << b;
      EXPECT_LE(block[0] & 0x0F, 12) << "shift, block " << b;
      uint8_t flags = 0;
      if (b == 0 && s.looped) flags |= 0x04;
      if (b + 1 == s.blocks) flags |= s.looped ? 0x03 : 0x01;
      EXPECT_EQ(block[1], flags) << "block " << b;
    }
  }
  EXPECT_TRUE(looped && one_shot);

  // The first sample is a sine of period 100 at amplitude 12000.
  const cartsim::DemoSample& tone = samples[0];
  double worst = 0;
  for (uint32_t b = 0; b < tone.blocks; ++b) {
    const auto pcm = DecodeFilter0(&memory[tone.offset + b * 16]);
    for (int i = 0; i < 28; ++i) {
      const double want = 12000 * std::sin(2 * 3.14159265358979 * (b * 28 + i) / 100.0);
      worst = std::max(worst, std::abs(pcm[i] - want));
    }
  }
  EXPECT_LT(worst, 1100); // half a 2048 step at the tone's shift, plus rounding
}

TEST(SoundMemory, EncodesTheLoudestSampleExactlyWhenItFits) {
  struct Row {
    const char* name;
    int16_t peak;
    int shift;
  };
  constexpr Row ROWS[] = {
      {"quiet", 7, 12}, {"one step", 14, 11}, {"loud", 28672, 0}, {"full scale", -32768, 0}};
  for (const Row& row : ROWS) {
    std::vector<int16_t> pcm(28, 0);
    pcm[5] = row.peak;
    uint8_t block[16];
    cartsim::EncodeDemoBlock(pcm, 0x02, block);
    EXPECT_EQ(block[0], row.shift) << row.name;
    EXPECT_EQ(block[1], 0x02) << row.name;
    const int decoded = DecodeFilter0(block)[5];
    EXPECT_LE(std::abs(decoded - row.peak), 4096) << row.name;
    if (row.peak == 7 || row.peak == 14) {
      EXPECT_EQ(decoded, row.peak) << row.name;
    }
  }
}

TEST(SoundMemory, SbdFilesHoldExactlyTheMemory) {
  for (size_t size : {size_t{0}, cartsim::SOUND_MEMORY_SIZE - 1, cartsim::SOUND_MEMORY_SIZE + 1}) {
    std::string error;
    EXPECT_FALSE(cartsim::SoundMemoryFromSbd(std::vector<uint8_t>(size), &error)) << size;
    EXPECT_NE(error.find("524288"), std::string::npos) << size;
  }
  std::vector<uint8_t> file(cartsim::SOUND_MEMORY_SIZE);
  file[0x1234] = 0x56;
  const auto memory = cartsim::SoundMemoryFromSbd(file);
  ASSERT_TRUE(memory);
  EXPECT_EQ(*memory, file);
}

} // namespace
