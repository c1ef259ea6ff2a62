/*
 * Checks the routines that turn numbers into hexadecimal or decimal text and copy strings. They
 * append to the string they are given, so the table tests start from "@" and expect it to stay in
 * front. The last two tests chain several calls on one string.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

namespace {

using common::DECIMAL_BLANK_ZEROS;
using common::DECIMAL_NO_ZEROS;

struct HexRow {
  uint32_t value;
  int digits;
  const char* text;
};

// Digits are taken from the low end, so a short count drops the high ones: 0x1AC00 with 2 digits
// gives "00".
constexpr HexRow HEX_ROWS[] = {
    {0x1AC00, 6, "01AC00"},
    {0x1AC00, 2, "00"},
    {0xDEADBEEF, 8, "DEADBEEF"},
    {0xDEADBEEF, 4, "BEEF"},
    {0, 4, "0000"},
    {0xABCDEF, 6, "ABCDEF"},
    {0x12345678, 12, "12345678"}, // more than 8 digits: all
                                  // 8
    {0x5, 0, "5"},                // fewer than 1: one digit
};

TEST(FormatHex, Table) {
  for (const HexRow& row : HEX_ROWS) {
    std::string out = "@";
    common::FormatHex(row.value, row.digits, out);
    EXPECT_EQ(out, std::string("@") + row.text) << std::hex << row.value << " with " << row.digits;
  }
}

struct DecimalRow {
  uint32_t value;
  int digits;
  unsigned mode;
  const char* text;
};

// The mode decides what leading zeros become. For 7 in 6 digits, mode 0 keeps them,
// DECIMAL_BLANK_ZEROS writes five spaces and mode 3 writes just "7". A value of 0 still shows one
// digit.
constexpr DecimalRow DECIMAL_ROWS[] = {
    {44100, 5, 3, "44100"},
    {7, 6, 3, "7"},
    {7, 6, DECIMAL_BLANK_ZEROS, "     7"},
    {7, 6, 0, "000007"},
    {0, 5, 3, "0"},
    {0, 5, DECIMAL_BLANK_ZEROS, "    0"},
    {0, 2, 0, "00"},
    {1005, 6, DECIMAL_NO_ZEROS, "1005"}, // inner zeros stay
    {1005, 6, DECIMAL_BLANK_ZEROS, "  1005"},
    {2147483647, 10, 3, "2147483647"},
    {4294967295u, 10, 0, "4294967295"},
    {123, 2, 0, "123"},       // too wide for the field: written whole
    {99, 1, 0, "99"},         // a count below 2 is 2
    {5, 12, 0, "0000000005"}, // a count above 10 is 10
};

TEST(FormatDecimal, Table) {
  for (const DecimalRow& row : DECIMAL_ROWS) {
    std::string out = "@";
    common::FormatDecimal(row.value, row.digits, row.mode, out);
    EXPECT_EQ(out, std::string("@") + row.text)
        << row.value << " with " << row.digits << " mode " << row.mode;
  }
}

TEST(FormatDecimal, AppendsAfterEarlierPieces) {
  std::string out;
  common::FormatDecimal(22050, 5, 3, out);
  out += "Hz ";
  common::FormatHex(0x1000, 6, out);
  EXPECT_EQ(out, "22050Hz 001000");
}

TEST(CopyString, StopsAtTerminatorAndAppends) {
  std::string out = "line ";
  common::CopyString("abc", out);
  // The explicit length 5 carries the view past the inner NUL; copying must still stop there, so
  // "fg" is left out.
  common::CopyString(std::string_view("de\0fg", 5), out);
  common::CopyString("", out);
  common::CopyString("\xA2\x82\xA0", out); // Shift-JIS bytes go through as they are
  EXPECT_EQ(out, "line abcde\xA2\x82\xA0");
}

} // namespace
