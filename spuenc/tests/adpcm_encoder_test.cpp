#include "spuenc/core/adpcm_encoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "spuenc/tests/reference_encoder.h"

namespace {

using spuenc::AdpcmEncoder;
using spuenc::BlockSamples;
using spuenc::EncodedBlock;

std::array<int16_t, 28> Filled(int16_t value) {
  std::array<int16_t, 28> samples;
  samples.fill(value);
  return samples;
}

EncodedBlock Encode(AdpcmEncoder& encoder, const std::array<int16_t, 28>& samples, uint8_t flag = 0) {
  return encoder.EncodeBlock(BlockSamples(samples), flag);
}

// Decodes blocks the way the console does, written from the block layout
// alone, so a packing or sign fault in the encoder shows as noise.
std::vector<int16_t> Decode(const std::vector<EncodedBlock>& blocks) {
  std::vector<int16_t> out;
  int s1 = 0, s2 = 0;
  for (const EncodedBlock& block : blocks) {
    const int filter = adpcm::BlockFilter(block[0]);
    const int shift = adpcm::BlockShift(block[0]);
    for (int j = 0; j < 28; ++j) {
      const int value = static_cast<int16_t>(adpcm::BlockValue(block.data(), j) << 12) >> shift;
      int sample = value + (s1 * adpcm::DECODER_K0[filter] + s2 * adpcm::DECODER_K1[filter]) / 64;
      sample = std::clamp(sample, -32768, 32767);
      out.push_back(static_cast<int16_t>(sample));
      s2 = s1;
      s1 = sample;
    }
  }
  return out;
}

TEST(AdpcmEncoder, FixedBlocks) {
  struct Row {
    const char* name;
    int16_t before; // level of a block encoded first, or 0 for fresh state only
    bool has_before;
    int16_t level;
    uint8_t byte0;
    uint8_t value_byte;
  };
  constexpr Row rows[] = {
      // Silence: filter 0, peak 0, shift 12, every value 0.
      {"zero", 0, false, 0, 0x0C, 0x00},
      // At or over the clip level: peak 30719 for every filter (fresh
      // history), the tie keeps filter 0, shift 0, every value saturates at 7.
      {"clip high", 0, false, 32767, 0x00, 0x77},
      {"exactly clip", 0, false, 30719, 0x00, 0x77},
      // -32768 clips to -30720: peak 30720 gives shift 1; values saturate at -8.
      {"clip low", 0, false, -32768, 0x01, 0x88},
      // A constant 100 after the same level: filter 1's peak 6.25 forces
      // filter 0 with shift 12, and every value saturates at 7.
      {"forced filter 0", 100, true, 100, 0x0C, 0x77},
  };
  for (const Row& row : rows) {
    AdpcmEncoder encoder;
    if (row.has_before) Encode(encoder, Filled(row.before));
    const EncodedBlock block = Encode(encoder, Filled(row.level), 0x02);
    EXPECT_EQ(block[0], row.byte0) << row.name;
    EXPECT_EQ(block[1], 0x02) << row.name;
    for (int k = 2; k < 16; ++k) EXPECT_EQ(block[k], row.value_byte) << row.name << " byte " << k;
  }
}

TEST(AdpcmEncoder, SmallPeakStopsTheSearchWithItsShift) {
  AdpcmEncoder encoder;
  const auto level = Filled(448);
  encoder.SelectFilterAndShift(BlockSamples(level));
  // Filter 1 leaves 28, filter 2 exactly 7: the search stops there with
  // best 7 (shift 11) and filter 0's residuals, the samples themselves.
  const spuenc::FilterAndShift choice = encoder.SelectFilterAndShift(BlockSamples(level));
  EXPECT_EQ(choice.filter, 0);
  EXPECT_EQ(choice.shift, 11);
  EXPECT_DOUBLE_EQ(choice.residuals[0], 448.0);
}

TEST(AdpcmEncoder, PicksTheFilterWithTheSmallestPeak) {
  // A slow ramp after the same ramp: second-order filters predict it best.
  AdpcmEncoder encoder;
  std::array<int16_t, 28> ramp;
  for (int j = 0; j < 28; ++j) ramp[j] = static_cast<int16_t>(1000 + 300 * j);
  encoder.SelectFilterAndShift(BlockSamples(ramp));
  for (int j = 0; j < 28; ++j) ramp[j] = static_cast<int16_t>(1000 + 300 * (j + 28));
  const spuenc::FilterAndShift choice = encoder.SelectFilterAndShift(BlockSamples(ramp));
  // Peak residuals of this ramp: filter 0 17500, filter 1 about 1375,
  // filter 2 about 325, filter 3 about 5700, filter 4 about 556.
  EXPECT_EQ(choice.filter, 2);
}

TEST(AdpcmEncoder, ShiftForPeak) {
  constexpr std::pair<int32_t, int> rows[] = {{0, 12},    {6, 12},    {7, 11},    {100, 8},
                                              {14335, 1}, {14336, 0}, {30719, 0}, {30720, 1}};
  for (auto [peak, shift] : rows) EXPECT_EQ(spuenc::ShiftForPeak(peak), shift) << "peak " << peak;
}

TEST(AdpcmEncoder, FlagRule) {
  struct Row {
    int samples;
    bool loop;
    std::vector<uint8_t> flags;
  };
  const Row rows[] = {
      {56, false, {0, 1}},
      {56, true, {6, 3}},
      {57, false, {0, 0, 1}},
      {57, true, {6, 2, 3}},
      {84, false, {0, 0, 1}},
      {85, true, {6, 2, 2, 3}},
      // One block is both first and last: it carries the end mark.
      {28, false, {1}},
      {1, true, {7}},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> flags;
    int64_t remaining = row.samples;
    for (uint32_t k = 0; remaining > 0; ++k, remaining -= 28)
      flags.push_back(spuenc::BlockFlag(k, remaining, row.loop));
    EXPECT_EQ(flags, row.flags) << row.samples << (row.loop ? " looped" : "");
  }
}

TEST(AdpcmEncoder, DecodesBackCloseToTheInput) {
  // A sweep with a loud and a quiet part; the state runs across all blocks.
  std::vector<int16_t> input;
  for (int i = 0; i < 28 * 400; ++i) {
    const double t = i / 44100.0;
    const double amplitude = i < 28 * 200 ? 20000.0 : 300.0;
    input.push_back(static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * (200 + 4000 * t) * t)));
  }
  AdpcmEncoder encoder;
  std::vector<EncodedBlock> blocks;
  for (size_t b = 0; b < input.size() / 28; ++b) {
    blocks.push_back(encoder.EncodeBlock(BlockSamples(input.data() + 28 * b, 28), 0));
  }
  const std::vector<int16_t> output = Decode(blocks);
  ASSERT_EQ(output.size(), input.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    const double x = input[i], y = output[i];
    signal += x * x;
    noise += (x - y) * (x - y);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 20.0);
}

TEST(AdpcmEncoder, ExtremeInputStaysDefined) {
  // Full-scale square waves and alternating extremes drive the noise
  // feedback hard; every block must still come out well formed, and as the
  // step-by-step reference encoder makes it.
  AdpcmEncoder encoder;
  spuenc::test::ReferenceEncoder reference;
  for (int b = 0; b < 200; ++b) {
    std::array<int16_t, 28> samples;
    for (int j = 0; j < 28; ++j) {
      const int pattern = (b / 7) % 3;
      samples[j] = pattern == 0   ? ((j / 3) % 2 ? 32767 : -32768)
                   : pattern == 1 ? (j % 2 ? 32767 : -32768)
                                  : 100;
    }
    const EncodedBlock block = Encode(encoder, samples);
    EXPECT_LE(adpcm::BlockFilter(block[0]), 4) << "block " << b;
    EXPECT_LE(adpcm::BlockShift(block[0]), 12) << "block " << b;
    EXPECT_EQ(block, reference.Encode(samples.data(), 0)) << "block " << b;
  }
}

} // namespace
