#include "base/integer_text.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using base::ErrorCode;
using base::ParseInteger;
using base::Radix;

TEST(IntegerText, ReadsWholeTextsInEitherRadix) {
  struct Row {
    std::string_view text;
    Radix radix;
    std::optional<int64_t> value; // as uint16_t, or nothing when refused
    ErrorCode code;
  };
  constexpr Row ROWS[] = {
      {"0", Radix::Decimal, 0, {}},
      {"7540", Radix::Decimal, 7540, {}},
      {"00065535", Radix::Decimal, 65535, {}},
      {"65536", Radix::Decimal, std::nullopt, ErrorCode::BadValue},
      {"99999999999999999999999", Radix::Decimal, std::nullopt, ErrorCode::BadValue},
      {"", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {" 1", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {"1 ", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {"+1", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {"-1", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {"12a", Radix::Decimal, std::nullopt, ErrorCode::BadFormat},
      {"1a", Radix::Hexadecimal, 0x1A, {}},
      {"FfFf", Radix::Hexadecimal, 0xFFFF, {}},
      {"10000", Radix::Hexadecimal, std::nullopt, ErrorCode::BadValue},
      {"0x10", Radix::Hexadecimal, std::nullopt, ErrorCode::BadFormat},
      {"g", Radix::Hexadecimal, std::nullopt, ErrorCode::BadFormat},
  };
  for (const Row& row : ROWS) {
    const base::Result<uint16_t> got = ParseInteger<uint16_t>(row.text, row.radix);
    if (row.value) {
      ASSERT_TRUE(got) << '"' << row.text << "\": " << got.Failure().Message();
      EXPECT_EQ(*got, *row.value) << row.text;
    } else {
      ASSERT_FALSE(got) << '"' << row.text << '"';
      EXPECT_EQ(got.Failure().Code(), row.code) << row.text;
      EXPECT_NE(got.Failure().Message().find(std::string(row.text)), std::string::npos)
          << got.Failure().Message();
    }
  }
}

TEST(IntegerText, SignedTypesTakeAMinusAndKeepTheirRange) {
  EXPECT_EQ(*ParseInteger<int16_t>("-32768"), -32768);
  EXPECT_EQ(*ParseInteger<int16_t>("32767"), 32767);
  EXPECT_EQ(ParseInteger<int16_t>("-32769").Failure().Code(), ErrorCode::BadValue);
  EXPECT_EQ(ParseInteger<int16_t>("32768").Failure().Code(), ErrorCode::BadValue);
  EXPECT_EQ(ParseInteger<int16_t>("--1").Failure().Code(), ErrorCode::BadFormat);
  EXPECT_EQ(ParseInteger<int16_t>("-").Failure().Code(), ErrorCode::BadFormat);
  EXPECT_EQ(*ParseInteger<uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(ParseInteger<uint32_t>("4294967296").Failure().Message(),
            "expected a number from 0 to 4294967295, found \"4294967296\"");
  EXPECT_EQ(*ParseInteger<uint8_t>("255"), 255);
  EXPECT_EQ(ParseInteger<uint8_t>("256").Failure().Code(), ErrorCode::BadValue);
}

} // namespace
