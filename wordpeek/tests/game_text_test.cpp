/*
 * Checks the decoder that turns the game's single-byte text into Shift-JIS, and the two character
 * sets it looks bytes up in. The decoder tests start in the first set, move between the sets
 * through control bytes and compare the output with codes written out by hand. The set tests ask
 * for a byte's code directly and hold it against the system's iconv converter and against the form
 * of a two-byte code.
 */
#include "wordpeek/core/game_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shift_jis_lead.h"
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
  // In the first switching row 0x0F selects the second set, where 0x41 and 0x42 give 0x8260 and
  // 0x8261. Then 0x20 adds no output but returns to the first set, where the same 0x41 gives
  // 0x8E81.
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
  // Offset 1 decodes just the 0x52. Offset 2 is exactly the end and 100 lies far past it; both
  // must give an empty text, not a read outside the data.
  EXPECT_EQ(DecodeGameText(bytes, 1), Sjis({0x82A2}));
  EXPECT_EQ(DecodeGameText(bytes, 2), "");
  EXPECT_EQ(DecodeGameText(bytes, 100), "");
  EXPECT_EQ(DecodeGameText({}, 0), "");
}

// The code page 932 code of one character given as UTF-8, found by the
// system's converter rather than by any table of ours; 0 when it has none.
uint16_t Cp932Code(iconv_t cd, std::string_view utf8) {
  // iconv takes a non-const input pointer and moves it forward, so it works on a copy.
  std::string in(utf8);
  char out[8];
  char* in_p = in.data();
  char* out_p = out;
  size_t in_left = in.size(), out_left = sizeof out;
  // Null buffers put the converter back into its initial state, so an earlier failed conversion
  // cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // A result of any length but two bytes, such as the single byte of an ASCII letter, also counts
  // as no code.
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || out_p - out != 2) return 0;
  // The lead byte becomes the high half: 82 A0 gives 0x82A0. Without the casts a negative char
  // would fill the upper bits with ones.
  return static_cast<uint16_t>((static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]));
}

// The characters of `text`, one UTF-8 sequence each.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    // Bytes of the form 10xxxxxx continue a character, so あ (E3 81 82) gives n = 3.
    size_t n = 1;
    while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
    // The views point into `text`, whose storage must outlive the result.
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Every entry of both sets is the character the game shows for that byte,
// written here as text (rows 0x21-0x2F, 0x30-0x3F, ... 0xF0-0xFF) and turned
// into its code by the system's converter, so that a shifted row, a wrong
// code or a code of a look-alike character shows.
TEST(WordpeekCharacterSets, EveryEntryIsTheCharacterItStandsFor) {
  const iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP932 converter on this system";
  // The first row has 15 characters because it starts at 0x21; with 13 more rows of 16 that makes
  // 223, up to byte 0xFF.
  const std::string_view FIRST = "　　　　！＆店七八決定左右　　"
                                 "☆★…○×身新♪力屋口多夕工山？"
                                 "川氏式同第古をぁぃぅぇぉゃゅょっ"
                                 "　あいうえおかきくけこさしすせそ"
                                 "たちつてとなにぬねのはひふへほま"
                                 "みむめもやゆよらりるれろわん～　"
                                 "ヴがぎぐげござじずぜぞだぢづでど"
                                 "ばびぶべぼぱぴぷぺぽ宇東西南北百"
                                 "。「」、・　ヲァィゥェォャュョッ"
                                 "ーアイウエオカキクケコサシスセソ"
                                 "タチツテトナニヌネノハヒフヘホマ"
                                 "ミムメモヤユヨラリルレロワン゛°"
                                 "ヴガギグゲゴザジズゼゾダヂヅデド"
                                 "バビブベボパピプペポ汁史泣品来　";
  const std::string_view SECOND = "！”＃＄％＆’（）＊＋、－．／"
                                  "０１２３４５６７８９：；＜＝＞？"
                                  "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"
                                  "ＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
                                  "’ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏ"
                                  "ｐｑｒｓｔｕｖｗｘｙｚ｛｜｝後王"
                                  "用軍団円曲部活外会級系家色発花話"
                                  "性界少世能時早派名自者本知思伝国"
                                  "文化科悪々変信感立間平陽味調考超"
                                  "男女言心恋大中小年生月日上下元気"
                                  "分天今度何回目風才行出人入合明切"
                                  "一前三数木水音法体高非手足星不可"
                                  "代論原十流理光子幸好空夜朝電愛学"
                                  "勉強仕事安量万火金土全方見向校的";
  for (const auto& [set, text] :
       {std::pair{CharacterSet::First, FIRST}, std::pair{CharacterSet::Second, SECOND}}) {
    const std::vector<std::string_view> characters = Characters(text);
    // This has to hold before the loop: with a character missing, every later one would be
    // compared with the wrong byte and the last index would lie outside the vector.
    ASSERT_EQ(characters.size(), size_t(SET_SIZE));
    for (int k = 0; k < SET_SIZE; ++k) {
      // Position 32 of the first set is byte 0x41, the character 氏, code 0x8E81.
      const uint8_t byte = static_cast<uint8_t>(FIRST_CHARACTER_BYTE + k);
      const uint16_t expected = Cp932Code(cd, characters[k]);
      ASSERT_NE(expected, 0) << characters[k];
      EXPECT_EQ(CharacterCode(set, byte), expected)
          << "set " << int(set) << " byte 0x" << std::hex << int{byte} << " " << characters[k];
    }
  }
  iconv_close(cd);
}

// Every entry must be a two-byte Shift-JIS code, or the display shows
// broken text.
TEST(WordpeekCharacterSets, EveryEntryIsADoubleByteCode) {
  for (CharacterSet set : {CharacterSet::First, CharacterSet::Second}) {
    // An int, because a uint8_t counter would wrap from 0xFF to 0 and never end the loop.
    for (int byte = 0; byte < 0x100; ++byte) {
      uint16_t code = CharacterCode(set, static_cast<uint8_t>(byte));
      // Bytes below 0x21 are blanks and control bytes without a character, which both sets report
      // as code 0.
      if (byte < 0x21) {
        EXPECT_EQ(code, 0) << byte;
        continue;
      }
      // Both halves must fit: 0x82A0 splits into lead 0x82 and trail 0xA0. The trail range of
      // Shift-JIS has a gap at 0x7F.
      int lead = code >> 8, trail = code & 0xFF;
      bool lead_ok = base::IsShiftJisLeadByte(static_cast<uint8_t>(lead));
      bool trail_ok = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
      EXPECT_TRUE(lead_ok && trail_ok) << "set " << int(set) << " byte " << byte << " code " << code;
    }
  }
}

} // namespace
} // namespace wordpeek
