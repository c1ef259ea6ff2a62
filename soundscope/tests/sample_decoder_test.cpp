#include "soundscope/core/sample_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "soundscope/core/sample_scan.h"
#include "soundscope/tests/sound_image.h"

namespace soundscope {
namespace {

using test::SoundImage;

// A block with byte 0 `byte0`, flag 0 and every value `nibble`.
std::array<uint8_t, 16> UniformValues(uint8_t byte0, uint8_t nibble) {
  std::array<uint8_t, 16> block{};
  block[0] = byte0;
  for (int i = 2; i < 16; ++i) block[i] = static_cast<uint8_t>(nibble | (nibble << 4));
  return block;
}

TEST(DecodeBlock, FollowsTheFormulaInItsOrder) {
  // Filter 1, shift 2, h1 = 1000: d = 28672 >> 2 = 7168, v = 937.5 + 7168 =
  // 8105.5, stored as the even 8106; the state keeps 8105.5.
  auto block = UniformValues(0x12, 0x7);
  DecoderState state{1000.0, 0.0};
  int16_t out[28];
  DecodeBlock(block.data(), state, out);
  EXPECT_EQ(out[0], 8106);
  double h1 = 1000.0, h2 = 0.0;
  for (int j = 0; j < 28; ++j) {
    const double v = 0.9375 * h1 + 0.0 * h2 + 7168.0;
    h2 = h1;
    h1 = v;
    EXPECT_EQ(out[j], static_cast<int16_t>(std::min(32767.0, std::nearbyint(v)))) << j;
  }
  EXPECT_EQ(state.h1, h1);
  EXPECT_EQ(state.h2, h2);

  // Nibble 8 with shift 0 and filter 0: -32768.
  block = UniformValues(0x00, 0x8);
  state = {};
  DecodeBlock(block.data(), state, out);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(state.h1, -32768.0);
}

TEST(DecodeBlock, ClampsTheStoredValueButNotTheHistory) {
  // Filter 3 (c0 1.53125, c1 -0.859375), values 0: v = 1.53125 * 32000 =
  // 49000, stored 32767; the next value predicts from 49000 and 32000.
  auto block = UniformValues(0x3C, 0x0);
  DecoderState state{32000.0, 0.0};
  int16_t out[28];
  DecodeBlock(block.data(), state, out);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767); // 1.53125 * 49000 - 0.859375 * 32000 = 47531.25
  DecoderState expected{32000.0, 0.0};
  for (int j = 0; j < 28; ++j) {
    const double v = 1.53125 * expected.h1 + -0.859375 * expected.h2;
    expected.h2 = expected.h1;
    expected.h1 = v;
  }
  EXPECT_EQ(state.h1, expected.h1);
}

TEST(DecodeBlock, RoundsHalvesToEven) {
  // Filter 1 with h1 = 2.0: 1.875, then ... ; pick h1 so that v is x.5:
  // 0.9375 * 8 = 7.5 -> 8, 0.9375 * 24 = 22.5 -> 22.
  auto block = UniformValues(0x1C, 0x0);
  int16_t out[28];
  DecoderState a{8.0, 0.0};
  DecodeBlock(block.data(), a, out);
  EXPECT_EQ(out[0], 8);
  DecoderState b{24.0, 0.0};
  DecodeBlock(block.data(), b, out);
  EXPECT_EQ(out[0], 22);
  DecoderState c{-24.0, 0.0};
  DecodeBlock(block.data(), c, out);
  EXPECT_EQ(out[0], -22);
}

TEST(DecodeBlock, FiltersAbove4DecodeWithoutPrediction) {
  for (uint8_t filter = 5; filter < 16; ++filter) {
    auto block = UniformValues(static_cast<uint8_t>(filter << 4 | 4), 0x3);
    DecoderState state{20000.0, -20000.0};
    int16_t out[28];
    DecodeBlock(block.data(), state, out);
    for (int j = 0; j < 28; ++j) EXPECT_EQ(out[j], 3 * 4096 >> 4) << int(filter) << " " << j;
  }
}

// The decoder step by step as its definition reads, for comparison on
// blocks of every filter and shift byte and random values.
int16_t ReferenceValue(const uint8_t* block, int j, DecoderState& state) {
  static const double C0[5] = {0.0, 0.9375, 1.796875, 1.53125, 1.90625};
  static const double C1[5] = {0.0, 0.0, -0.8125, -0.859375, -0.9375};
  const int filter = block[0] >> 4 < 5 ? block[0] >> 4 : 0;
  const int shift = block[0] & 0x0F;
  int nibble = (block[2 + j / 2] >> (j % 2 ? 4 : 0)) & 0x0F;
  if (nibble >= 8) nibble -= 16;
  const int32_t d = (nibble * 4096) >> shift;
  const double v = C0[filter] * state.h1 + C1[filter] * state.h2 + d;
  state.h2 = state.h1;
  state.h1 = v;
  const double rounded = std::nearbyint(v);
  return static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

TEST(DecodeBlock, MatchesTheDefinitionOnEveryFilterAndShift) {
  uint32_t seed = 12345;
  DecoderState state;
  DecoderState reference;
  for (int round = 0; round < 20; ++round) {
    for (int byte0 = 0; byte0 < 256; ++byte0) {
      uint8_t block[16];
      block[0] = static_cast<uint8_t>(byte0);
      block[1] = 0;
      for (int i = 2; i < 16; ++i) {
        seed = seed * 1664525u + 1013904223u;
        block[i] = static_cast<uint8_t>(seed >> 24);
      }
      int16_t out[28];
      DecodeBlock(block, state, out);
      for (int j = 0; j < 28; ++j)
        ASSERT_EQ(out[j], ReferenceValue(block, j, reference)) << byte0 << " " << j;
      ASSERT_EQ(state.h1, reference.h1);
      ASSERT_EQ(state.h2, reference.h2);
    }
  }
}

struct LoopRow {
  const char* name;
  std::vector<uint8_t> flags;
  std::optional<size_t> loop_block; // block where the loop part starts
};

TEST(DecodeSample, FindsTheLoopPart) {
  const LoopRow rows[] = {
      {"looped encoder output", {6, 2, 2, 2, 2, 2, 3}, 0},
      {"one-shot", {0, 0, 0, 0, 0, 0, 1}, std::nullopt},
      {"loop start only on the end block (5)", {0, 0, 0, 0, 0, 0, 5}, std::nullopt},
      {"loop start only on the end block (7)", {2, 2, 2, 2, 2, 2, 7}, std::nullopt},
      {"two loop starts: the second", {0, 4, 0, 4, 0, 0, 1}, 3},
      {"repeat bit alone", {2, 2, 2, 2, 2, 2, 3}, std::nullopt},
  };
  for (const LoopRow& row : rows) {
    SoundImage image;
    uint32_t at = 0x2000;
    for (uint8_t flag : row.flags) {
      image.Block(at, flag);
      at += 16;
    }
    std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
    const DecodedSample decoded = DecodeSample(image.Bytes(), 0x2000, pcm);
    EXPECT_EQ(decoded.samples, row.flags.size() * 28) << row.name;
    EXPECT_EQ(decoded.stop, DecodeStop::EndBlock) << row.name;
    if (row.loop_block)
      EXPECT_EQ(decoded.loop_start, *row.loop_block * 28) << row.name;
    else
      EXPECT_FALSE(decoded.loop_start) << row.name;
  }
}

TEST(DecodeSample, StopsAtTheEndOfMemoryAndOfTheBuffer) {
  // No end block before the end of sound memory: the blocks up to it, once.
  SoundImage image;
  image.Blocks(SOUND_MEMORY_BYTES - 64, {6, 2, 2, 2});
  std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
  DecodedSample decoded = DecodeSample(image.Bytes(), SOUND_MEMORY_BYTES - 64, pcm);
  EXPECT_EQ(decoded.stop, DecodeStop::EndOfMemory);
  EXPECT_EQ(decoded.samples, 4u * 28);
  EXPECT_FALSE(decoded.loop_start);

  // A sample longer than the output: as many whole blocks as fit, once.
  image.Blocks(0x1000, {6, 2, 2, 2, 2, 3});
  std::vector<int16_t> small(28 * 3 + 27);
  decoded = DecodeSample(image.Bytes(), 0x1000, small);
  EXPECT_EQ(decoded.stop, DecodeStop::BufferFull);
  EXPECT_EQ(decoded.samples, 3u * 28);
  EXPECT_FALSE(decoded.loop_start);

  // The longest sample: its whole 1 MiB play buffer, then the buffer is full.
  std::vector<uint8_t> zeros(SOUND_MEMORY_BYTES, 0);
  decoded = DecodeSample(zeros, 0x1000, pcm);
  EXPECT_EQ(decoded.stop, DecodeStop::BufferFull);
  EXPECT_EQ(decoded.samples, PLAY_BUFFER_SAMPLES / 28 * 28);

  // A start past the end decodes nothing.
  decoded = DecodeSample(zeros, SOUND_MEMORY_BYTES, pcm);
  EXPECT_EQ(decoded.samples, 0u);
  EXPECT_EQ(decoded.stop, DecodeStop::EndOfMemory);
}

// The encoder's output placed in sound memory is found and decoded back to
// the original within the codec's error.
TEST(DecodeSample, GivesBackWhatTheEncoderTookIn) {
  struct Row {
    const char* name;
    double frequency; // cycles per sample
    double amplitude;
    bool loop;
  };
  const Row rows[] = {
      {"low tone, looped", 1.0 / 100, 12000, true},
      {"high tone", 1.0 / 7, 8000, false},
      {"loud tone", 1.0 / 40, 30000, false},
      // (Very quiet, smooth sound is not here: the encoder then forces filter
      // 0 with a fine shift and saturates, by its design.)
      {"quiet tone", 1.0 / 30, 2000, true},
  };
  for (const Row& row : rows) {
    std::vector<int16_t> original(28 * 50);
    for (size_t n = 0; n < original.size(); ++n)
      original[n] = static_cast<int16_t>(std::lround(row.amplitude * std::sin(2 * M_PI * row.frequency * n)));
    SoundImage image;
    image.Encoded(0x4000, original, row.loop);
    ASSERT_EQ(ScanSamples(image.Bytes()), std::vector<uint32_t>{0x4000}) << row.name;
    std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
    const DecodedSample decoded = DecodeSample(image.Bytes(), 0x4000, pcm);
    ASSERT_EQ(decoded.samples, original.size()) << row.name;
    EXPECT_EQ(decoded.loop_start.has_value(), row.loop) << row.name;
    double error = 0, signal = 0;
    for (size_t n = 0; n < original.size(); ++n) {
      const double e = pcm[n] - original[n];
      error += e * e;
      signal += double(original[n]) * original[n];
    }
    // 4-bit ADPCM keeps a tone well above 20 dB over its error.
    EXPECT_GT(10 * std::log10(signal / error), 20.0) << row.name;
  }
}

} // namespace
} // namespace soundscope
