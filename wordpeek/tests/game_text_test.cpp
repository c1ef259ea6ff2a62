#include "wordpeek/core/game_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "wordpeek/core/character_sets.h"
#include "wordpeek/tests/image_builder.h"

namespace wordpeek {
namespace {

using test::Sjis;

struct DecodeRow {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string expected;
};

TEST(WordpeekGameText, DecodesBothSetsAndSwitches) {
  const DecodeRow rows[] = {
      {"empty when the first byte is 0", {0x00, 0x51}, ""},
      {"second set, blank back to first",
       {0x0F, 0x41, 0x42, 0x20, 0x41, 0x00},
       Sjis({0x8260, 0x8261, 0x8E81})},
      {"0x0E switches back too", {0x0F, 0x41, 0x0E, 0x41, 0x00}, Sjis({0x8260, 0x8E81})},
      {"0x01 switches back too", {0x0F, 0x31, 0x01, 0x31, 0x00}, Sjis({0x8250, 0x819A})},
      {"0x10 does not select the second set", {0x10, 0x41, 0x00}, Sjis({0x8E81})},
      {"only the switch", {0x0F, 0x00}, ""},
      {"only blanks", {0x20, 0x20, 0x20, 0x00}, ""},
      {"hiragana", {0x51, 0x52, 0x6A, 0x00}, Sjis({0x82A0, 0x82A2, 0x82CD})},
      {"ends at the zero byte", {0x51, 0x00, 0x52, 0x00}, Sjis({0x82A0})},
      {"first set edges", {0x21, 0x25, 0xFA, 0xFF, 0x00}, Sjis({0x8140, 0x8149, 0x8F60, 0x8140})},
      {"second set edges", {0x0F, 0x21, 0x30, 0x7E, 0xFF, 0x00}, Sjis({0x8149, 0x824F, 0x8CE3, 0x9349})},
      {"first set doubtful entries",
       {0x7E, 0xDE, 0xDF, 0x80, 0xE0, 0x00},
       Sjis({0x8160, 0x814A, 0x818B, 0x8394, 0x8394})},
      {"second set doubtful entries",
       {0x0F, 0x22, 0x27, 0x60, 0x2D, 0x5C, 0x7C, 0x00},
       Sjis({0x8168, 0x8166, 0x8166, 0x817C, 0x818F, 0x8162})},
      {"runs to the end of the data without a zero byte", {0x51, 0x0F, 0x41}, Sjis({0x82A0, 0x8260})},
  };
  for (const DecodeRow& row : rows) {
    EXPECT_EQ(DecodeGameText(row.bytes, 0), row.expected) << row.name;
  }
}

TEST(WordpeekGameText, OffsetAtOrPastTheEndIsEmpty) {
  const std::vector<uint8_t> bytes = {0x51, 0x52};
  EXPECT_EQ(DecodeGameText(bytes, 1), Sjis({0x82A2}));
  EXPECT_EQ(DecodeGameText(bytes, 2), "");
  EXPECT_EQ(DecodeGameText(bytes, 100), "");
  EXPECT_EQ(DecodeGameText({}, 0), "");
}

// Each row of both sets, checked at its first and last entry, so that a
// shifted or short row shows.
TEST(WordpeekCharacterSets, RowEdges) {
  struct Row {
    uint8_t byte;
    uint16_t first, second;
  };
  constexpr Row rows[] = {
      {0x21, 0x8140, 0x8149}, {0x2F, 0x8140, 0x815E}, {0x30, 0x8199, 0x824F}, {0x3F, 0x8148, 0x8148},
      {0x40, 0x90EC, 0x8197}, {0x4F, 0x82C1, 0x826E}, {0x50, 0x8140, 0x826F}, {0x5F, 0x82BB, 0x8151},
      {0x60, 0x82BD, 0x8166}, {0x6F, 0x82DC, 0x828F}, {0x70, 0x82DD, 0x8290}, {0x7F, 0x8140, 0x89A4},
      {0x80, 0x8394, 0x9770}, {0x8F, 0x82C7, 0x9862}, {0x90, 0x82CE, 0x90AB}, {0x9F, 0x9553, 0x8D91},
      {0xA0, 0x8142, 0x95B6}, {0xAF, 0x8362, 0x92B4}, {0xB0, 0x815B, 0x926A}, {0xBF, 0x835C, 0x8B43},
      {0xC0, 0x835E, 0x95AA}, {0xCF, 0x837D, 0x90D8}, {0xD0, 0x837E, 0x88EA}, {0xDF, 0x818B, 0x89C2},
      {0xE0, 0x8394, 0x91E3}, {0xEF, 0x8368, 0x8A77}, {0xF0, 0x836F, 0x95D7}, {0xFF, 0x8140, 0x9349},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CharacterCode(CharacterSet::First, row.byte), row.first) << std::hex << int{row.byte};
    EXPECT_EQ(CharacterCode(CharacterSet::Second, row.byte), row.second) << std::hex << int{row.byte};
  }
}

// Every entry must be a two-byte Shift-JIS code, or the display shows
// broken text.
TEST(WordpeekCharacterSets, EveryEntryIsADoubleByteCode) {
  for (CharacterSet set : {CharacterSet::First, CharacterSet::Second}) {
    for (int byte = 0; byte < 0x100; ++byte) {
      uint16_t code = CharacterCode(set, static_cast<uint8_t>(byte));
      if (byte < 0x21) {
        EXPECT_EQ(code, 0) << byte;
        continue;
      }
      int lead = code >> 8, trail = code & 0xFF;
      bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
      bool trail_ok = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
      EXPECT_TRUE(lead_ok && trail_ok) << "set " << int(set) << " byte " << byte << " code " << code;
    }
  }
}

} // namespace
} // namespace wordpeek
