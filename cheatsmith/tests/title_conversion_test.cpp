#include "cheatsmith/core/title_conversion.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

std::span<const uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(TitleConversion, FullWidthForms) {
  struct Row {
    uint8_t byte;
    uint16_t code;
  } rows[] = {
      {' ', 0x8140},  {'!', 0x8149},  {'"', 0x8168},  {'\'', 0x8166}, {'-', 0x817C},
      {'0', 0x824F},  {'9', 0x8258},  {'@', 0x8197},  {'A', 0x8260},  {'Z', 0x8279},
      {'\\', 0x818F}, {'_', 0x8151},  {'`', 0x8165},  {'a', 0x8281},  {'z', 0x829A},
      {'~', 0x8150},  {0x7F, 0x8140}, {0xA0, 0x8140}, {0xA1, 0x8142}, {0xA6, 0x8392},
      {0xB1, 0x8341}, {0xD4, 0x8384}, {0xDD, 0x8393}, {0xDE, 0x814A}, {0xDF, 0x814B},
  };
  for (const auto& row : rows) {
    const auto form = FullWidthForm(row.byte);
    EXPECT_EQ((form[0] << 8) | form[1], row.code) << int{row.byte};
  }
}

TEST(TitleConversion, ConvertsComments) {
  struct Row {
    const char* name;
    std::string_view comment;
    Bytes title;
  } rows[] = {
      {"ABC", "ABC", {0x82, 0x60, 0x82, 0x61, 0x82, 0x62}},
      {"control bytes vanish", "A\tB\r\n", {0x82, 0x60, 0x82, 0x61}},
      {"double-byte characters stay",
       "\x83\x51"
       "A",
       {0x83, 0x51, 0x82, 0x60}},
      {"a lead byte before the end is kept alone", "A\x88", {0x82, 0x60, 0x88}},
      {"the second byte of a pair is never converted", "\x81\x41", {0x81, 0x41}},
      {"the comment ends at its NUL", std::string_view("A\0B", 3), {0x82, 0x60}},
      {"half-width katakana", "\xD4", {0x83, 0x84}},
      // 0x80 and 0xFD-0xFF start no character in code page 932: each is a
      // byte of its own (a full-width blank), and the letter after it stays
      // a letter.
      {"0x80 leads nothing",
       "\x80"
       "A",
       {0x81, 0x40, 0x82, 0x60}},
      {"0xFD leads nothing",
       "\xFD"
       "A",
       {0x81, 0x40, 0x82, 0x60}},
      {"0xFC leads", "\xFC\x40", {0xFC, 0x40}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ConvertTitle(Span(row.comment)), row.title) << row.name;
  }
  const Bytes default_title(DefaultTitle().begin(), DefaultTitle().end());
  EXPECT_EQ(default_title.size(), 32u);
  EXPECT_EQ(ConvertTitle(Span("")), default_title);
  EXPECT_EQ(ConvertTitle(Span("!anything")), default_title);
}

TEST(TitleConversion, TitleFieldCutsAtCharacters) {
  struct Row {
    const char* name;
    Bytes converted;
    size_t kept;
  } rows[] = {
      {"short: NUL follows", Bytes(10, 0x82), 10},
      {"63 bytes", Bytes(63, 0x20), 63},
      {"exactly 64 bytes, no NUL", Bytes(64, 0x20), 64},
      {"32 full-width and more", Bytes(100, 0x82), 64},
      // 63 single bytes, then 0x80, which stands alone and fits.
      {"0x80 at the edge",
       [] {
         Bytes b(63, 0x20);
         b.insert(b.end(), {0x80, 0x41});
         return b;
       }(),
       64},
      // 63 single bytes, then a pair that does not fit whole.
      {"0xFC pair at the edge",
       [] {
         Bytes b(63, 0x20);
         b.insert(b.end(), {0xFC, 0x40});
         return b;
       }(),
       63},
      // 63 single bytes and then a pair: the pair does not fit whole
      {"no half character",
       [] {
         Bytes b(63, 0x20);
         b.insert(b.end(), {0x82, 0x60, 0x82, 0x61});
         return b;
       }(),
       63},
  };
  for (const auto& row : rows) {
    const auto field = TitleField(row.converted);
    EXPECT_TRUE(std::equal(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(row.kept),
                           row.converted.begin()))
        << row.name;
    for (size_t k = row.kept; k < field.size(); ++k) EXPECT_EQ(field[k], 0) << row.name << " at " << k;
  }
  // A 127-byte comment of letters converts to 254 bytes and keeps 32 letters.
  const auto field = TitleField(ConvertTitle(Span(std::string(127, 'A'))));
  for (size_t k = 0; k < 64; k += 2) EXPECT_EQ((field[k] << 8) | field[k + 1], 0x8260);
}

} // namespace
} // namespace cheatsmith
