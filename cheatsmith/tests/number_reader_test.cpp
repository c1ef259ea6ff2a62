/*
 * Runs ReadNumber from index 0 over tables of short texts and checks the fields of its result. The
 * first test fixes the value and the index where the next read would start; the second fixes the
 * two flags, which tell a real zero from no number and a whole value from one that lost high
 * digits.
 */
#include "cheatsmith/core/number_reader.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cheatsmith {
namespace {

// The span borrows the characters, so the text must outlive it. The length comes from the view,
// which keeps an embedded NUL as data.
std::span<const uint8_t> Text(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// In "#1$0" the 1 is read as decimal, "$" switches to hexadecimal, and the 0 gives 1 * 16 + 0 =
// 16. The row with a NUL splits its literal because "\034" would be one octal escape, and passes
// the length 5 because a view built from the pointer alone would end at the NUL.
TEST(NumberReader, ReadsAndStopsAsTheSyntaxSays) {
  struct Row {
    std::string_view text;
    NumberMode mode;
    uint32_t value;
    size_t next;
  } rows[] = {
      {"8001a2b4", NumberMode::kHexadecimal, 0x8001A2B4, 8},
      {"8001A2B4", NumberMode::kHexadecimal, 0x8001A2B4, 8},
      {"#100", NumberMode::kHexadecimal, 100, 4},
      {"#1$0", NumberMode::kHexadecimal, 16, 4},
      {"15", NumberMode::kDecimal, 15, 2},
      {"1f", NumberMode::kDecimal, 0x1F, 2},        // letters count 10-15 in either mode
      {"12 34", NumberMode::kHexadecimal, 0x12, 3}, // a blank stops and is consumed
      {"12\n", NumberMode::kHexadecimal, 0x12, 3},
      {"12:34", NumberMode::kHexadecimal, 0x12, 3}, // 0x3A-0x40 consumed
      {"12@", NumberMode::kHexadecimal, 0x12, 3},
      {"12`", NumberMode::kHexadecimal, 0x12, 3}, // 0x60 consumed
      {"12g", NumberMode::kHexadecimal, 0x12, 2}, // letters G-Z, g-z stay unread
      {"12Z", NumberMode::kHexadecimal, 0x12, 2},
      {"12[", NumberMode::kHexadecimal, 0x12, 2}, // 0x5B-0x5F stay unread
      {"12_", NumberMode::kHexadecimal, 0x12, 2},
      {"12{", NumberMode::kHexadecimal, 0x12, 2}, // 0x7B and above stay unread
      {"12\x82", NumberMode::kHexadecimal, 0x12, 2},
      {"12", NumberMode::kHexadecimal, 0x12, 2}, // the end stays unread
      {std::string_view("12\0"
                        "34",
                        5),
       NumberMode::kHexadecimal, 0x12, 2},
      {"123456789", NumberMode::kHexadecimal, 0x23456789, 9}, // wraps at 32 bits
      {"#4294967297", NumberMode::kHexadecimal, 1, 11},
      {"", NumberMode::kHexadecimal, 0, 0},
  };
  for (const auto& row : rows) {
    const NumberRead read = ReadNumber(Text(row.text), 0, row.mode);
    EXPECT_EQ(read.value, row.value) << row.text;
    EXPECT_EQ(read.next, row.next) << row.text;
  }
}

// Wrapping depends on lost bits, not on the digit count: 22 digits with leading zeros fit, while
// "100000000" is 2^32 and does not. In "#$ 1" the blank ends the read before the 1.
TEST(NumberReader, SaysWhenNoDigitWasReadOrDigitsWereLost) {
  struct Row {
    std::string_view text;
    bool digits;
    bool wrapped;
  } rows[] = {
      {"80000000", true, false},    {"0000000000000000000001", true, false}, // leading zeros lose nothing
      {"100000000", true, true},    {"8000000000000000000000", true, true},
      {"#4294967295", true, false}, {"#4294967296", true, true},
      {"", false, false},           {"\n", false, false},
      {"#", false, false},          {"#$ 1", false, false},
      {"g1", false, false},
  };
  for (const auto& row : rows) {
    const NumberRead read = ReadNumber(Text(row.text), 0, NumberMode::kHexadecimal);
    EXPECT_EQ(read.digits, row.digits) << row.text;
    EXPECT_EQ(read.wrapped, row.wrapped) << row.text;
  }
}

} // namespace
} // namespace cheatsmith
