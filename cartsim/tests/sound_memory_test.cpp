// The built-in sound memory: real ADPCM samples laid out as the console
// keeps them, and SBD files of the one valid size.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cartsim/sound_memory.h"

namespace {

// Decodes one sample's blocks as the console's sound chip does: each value
// is its signed nibble shifted left by (12 - shift), plus a prediction from
// the two samples before it with the block's filter pair (in 64ths).
std::vector<int> Decode(const uint8_t* blocks, uint32_t count) {
  constexpr int K0[5] = {0, 60, 115, 98, 122};
  constexpr int K1[5] = {0, 0, -52, -55, -60};
  std::vector<int> out;
  int h1 = 0, h2 = 0;
  for (uint32_t b = 0; b < count; ++b) {
    const uint8_t* block = blocks + b * 16;
    const int filter = std::min(block[0] >> 4, 4);
    const int shift = block[0] & 0x0F;
    for (int i = 0; i < 28; ++i) {
      const int nibble = (block[2 + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F;
      const int value = (((nibble ^ 8) - 8) << 12) >> shift;
      const int sample = std::clamp(value + ((h1 * K0[filter] + h2 * K1[filter] + 32) >> 6), -32768, 32767);
      out.push_back(sample);
      h2 = h1;
      h1 = sample;
    }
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
      EXPECT_LE(block[0] >> 4, 4) << "filter, block " << b;
      EXPECT_LE(block[0] & 0x0F, 12) << "shift, block " << b;
      uint8_t flags = s.looped ? 0x02 : 0x00;
      if (b == 0 && s.looped) flags |= 0x04;
      if (b + 1 == s.blocks) flags |= 0x01;
      EXPECT_EQ(block[1], flags) << "block " << b;
    }
  }
  EXPECT_TRUE(looped && one_shot);

  // The first sample decodes to a sine of period 100 at amplitude 12000, and
  // uses the predicting filters.
  const cartsim::DemoSample& tone = samples[0];
  const auto pcm = Decode(&memory[tone.offset], tone.blocks);
  double worst = 0;
  for (size_t n = 0; n < pcm.size(); ++n)
    worst = std::max(worst, std::abs(pcm[n] - 12000 * std::sin(2 * 3.14159265358979 * n / 100.0)));
  EXPECT_LT(worst, 300);
  bool predicted = false;
  for (uint32_t b = 0; b < tone.blocks; ++b) predicted |= (memory[tone.offset + b * 16] >> 4) != 0;
  EXPECT_TRUE(predicted);
}

TEST(SoundMemory, SbdFilesHoldExactlyTheMemory) {
  for (size_t size : {size_t{0}, cartsim::SOUND_MEMORY_SIZE - 1, cartsim::SOUND_MEMORY_SIZE + 1}) {
    const auto refused = cartsim::SoundMemoryFromSbd(std::vector<uint8_t>(size));
    ASSERT_FALSE(refused) << size;
    EXPECT_EQ(refused.Failure().Code(),
              size < cartsim::SOUND_MEMORY_SIZE ? base::ErrorCode::Truncated : base::ErrorCode::TooLarge)
        << size;
    EXPECT_NE(refused.Failure().Message().find("524288"), std::string::npos) << size;
  }
  std::vector<uint8_t> file(cartsim::SOUND_MEMORY_SIZE);
  file[0x1234] = 0x56;
  const auto memory = cartsim::SoundMemoryFromSbd(file);
  ASSERT_TRUE(memory);
  EXPECT_EQ(*memory, file);
}

} // namespace
