// The console's integer decoder: its arithmetic, sample by sample, and the
// blocks it refuses.

#include "spuenc/core/adpcm_decoder.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using spuenc::DecoderHistory;

// Each row decodes one sample from a given history. The value enters as value * 4096 >> shift, so
// 3 at shift 10 adds 12, and the first row's history of 500 and 400 must not show because filter 0
// predicts nothing.
TEST(AdpcmDecoder, SampleArithmetic) {
  struct Row {
    const char* name;
    int value, shift, filter;
    DecoderHistory before;
    int32_t expected;
  };
  const Row rows[] = {
      {"value scaled by the shift", 3, 10, 0, {500, 400}, 12},
      {"negative value, shift 12", -8, 12, 0, {0, 0}, -8},
      {"shift 0 is the whole step", 7, 0, 0, {0, 0}, 28672},
      // (100 * 60 + 32) >> 6 = 94 (94.25 rounded)
      {"filter 1 rounds its prediction", 0, 12, 1, {100, 0}, 94},
      // (-1 * 60 + 32) >> 6 = -28 >> 6 = -1: the shift floors
      {"negative prediction floors", 0, 12, 1, {-1, 0}, -1},
      // (1000 * 115 - 900 * 52 + 32) >> 6 = 1066
      {"filter 2 uses both samples", 2, 12, 2, {1000, 900}, 1068},
      // (1000 * 122 - 990 * 60 + 32) >> 6 = 978
      {"filter 4", -1, 12, 4, {1000, 990}, 977},
      {"clamped high", 7, 0, 4, {32767, 0}, 32767},
      {"clamped low", -8, 0, 4, {-32768, 0}, -32768},
  };
  for (const Row& row : rows) {
    // DecodeSample updates the history in place, so each row works on a copy and `row.before`
    // stays available for the h2 check.
    DecoderHistory history = row.before;
    EXPECT_EQ(spuenc::DecodeSample(row.value, row.shift, row.filter, history), row.expected) << row.name;
    // The history must take the clamped sample: in the "clamped high" row the sum is 91134, yet h1
    // has to be 32767.
    EXPECT_EQ(history.h1, row.expected) << row.name;
    EXPECT_EQ(history.h2, row.before.h1) << row.name;
  }
}

TEST(AdpcmDecoder, BlocksRunOnFromOneHistory) {
  // Block 1: filter 0, shift 12, values 1, -2, 0, 0, ... ; block 2:
  // filter 1, shift 12, value 0 throughout: it decays the last sample.
  std::vector<uint8_t> bytes(32, 0);
  // The high nibble of a block's first byte is the filter and the low nibble the shift, so 0x0C is
  // filter 0, shift 12.
  bytes[0] = 0x0C;
  bytes[2] = 0xE1; // low nibble 1, high nibble -2
  bytes[16] = 0x1C;
  const auto decoded = spuenc::DecodeBlocks(bytes);
  ASSERT_TRUE(decoded.Ok()) << decoded.Failure().Message();
  ASSERT_EQ(decoded->size(), 56u);
  EXPECT_EQ((*decoded)[0], 1);
  EXPECT_EQ((*decoded)[1], -2);
  EXPECT_EQ((*decoded)[27], 0);
  // Block 2 predicts from sample 27, which is 0 here, and (0 * 60 + 32) >> 6 stays 0.
  EXPECT_EQ((*decoded)[28], 0);

  // Values start at byte 2, two to a byte with the low nibble first, so sample 27 is the high
  // nibble of byte 15.
  bytes[15] = 0x70; // sample 27 of block 1 is 7
  const auto decayed = spuenc::DecodeBlocks(bytes);
  ASSERT_TRUE(decayed.Ok());
  EXPECT_EQ((*decayed)[27], 7);
  EXPECT_EQ((*decayed)[28], 7); // (7 * 60 + 32) >> 6 = 7
  EXPECT_EQ((*decayed)[29], 7); // still 7: the rounding holds small values
  EXPECT_EQ((*decayed)[55], 7);
}

TEST(AdpcmDecoder, RefusesWhatNoEncoderWrites) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    base::ErrorCode code;
    const char* message;
  };
  std::vector<uint8_t> filter5(16, 0), shift13(32, 0);
  filter5[0] = 0x50;
  // Byte 16 opens the second block. The all-zero block before it is valid, so the message has to
  // name block 1.
  shift13[16] = 0x0D;
  const Row rows[] = {
      {"a block and one byte", std::vector<uint8_t>(17, 0), base::ErrorCode::Truncated,
       "ADPCM data: expected a multiple of 16 bytes, found 17"},
      {"filter 5", filter5, base::ErrorCode::BadFormat,
       "block 0: ADPCM block: expected a filter 0-4, found 5"},
      {"shift 13", shift13, base::ErrorCode::BadFormat,
       "block 1: ADPCM block: expected a shift 0-12, found 13"},
  };
  for (const Row& row : rows) {
    const auto decoded = spuenc::DecodeBlocks(row.bytes);
    ASSERT_FALSE(decoded.Ok()) << row.name;
    EXPECT_EQ(decoded.Failure().Code(), row.code) << row.name;
    EXPECT_EQ(decoded.Failure().Message(), row.message) << row.name;
  }
  // Empty input is a multiple of 16 bytes with no block to refuse, so it succeeds.
  EXPECT_TRUE(spuenc::DecodeBlocks({}).Ok());
}

} // namespace
