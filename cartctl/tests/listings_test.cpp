/*
 * Checks the text and JSON listings of saves and sound samples, and the escaping that keeps card
 * data from acting on the terminal. Record builds raw directory records, which the listing
 * functions decode into names, sizes, frame counts and titles. The text is meant for a terminal
 * and shows control bytes as visible escapes; the JSON keeps the same bytes under JSON's own
 * escaping. Most checks search for a fragment, so they pin columns and wording but not the whole
 * output.
 */
#include "cartctl/core/listings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "cartctl/core/terminal_text.h"

namespace cartctl {
namespace {

// A directory record as the cartridge sends it: name, size, first block,
// then the save header with "SC", the icon flag and a Shift-JIS title.
cardvault::DirectoryRecord Record(const char* name, uint32_t blocks, uint8_t icon_flag,
                                  const char* title_sjis) {
  // The name has to fit in the 24 bytes before the size, which would otherwise overwrite its end.
  // Bytes 28 to 31, between the size and the save header, are not set here.
  cardvault::DirectoryRecord r;
  std::memcpy(r.bytes.data(), name, std::strlen(name));
  const uint32_t size = blocks * 8192;
  // Lowest byte first: 3 blocks are 24576 bytes, 0x6000, stored as 00 60 00 00.
  for (int i = 0; i < 4; ++i) r.bytes[24 + i] = static_cast<uint8_t>(size >> (8 * i));
  r.bytes[32] = 'S';
  r.bytes[33] = 'C';
  r.bytes[34] = icon_flag;
  std::memcpy(r.bytes.data() + 36, title_sjis, std::strlen(title_sjis));
  return r;
}

// The first title is a full-width A and B in Shift-JIS and must come out as UTF-8. Icon flags 0x11
// and 0x13 are listed as 1 and 3 frames.
TEST(Listings, CardListTextAndJson) {
  const cardvault::DirectoryRecord records[] = {
      Record("BESLES-00001GAME", 1, 0x11, "\x82\x60\x82\x61"),
      Record("BASLUS-00002", 3, 0x13, "RACE"),
  };
  // The used count is passed in: 1 + 3 blocks make 4, which leaves 11 of 15 free.
  const std::string text = CardListText(records, 4);
  EXPECT_NE(text.find(" 0  BESLES-00001GAME          1 block   1 frame   \xEF\xBC\xA1\xEF\xBC\xA2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" 1  BASLUS-00002              3 blocks  3 frames  RACE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 saves, 4 of 15 blocks used, 11 free\n"), std::string::npos) << text;

  const std::string json = CardListJson(records, 4, 1);
  EXPECT_NE(json.find("\"title\": \"\xEF\xBC\xA1\xEF\xBC\xA2\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"blocks\": 3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"free_blocks\": 11"), std::string::npos) << json;
  EXPECT_NE(json.find("\"slot\": 1"), std::string::npos) << json;
}

TEST(Listings, DeletedSavesFollowWithTheirOwnNumbers) {
  const cardvault::DirectoryRecord records[] = {Record("BASLUS-00002", 3, 0x13, "RACE")};
  // The last field is the obstacle: empty means the save can be restored, otherwise its text
  // appears in both listings. Numbering starts again at d0.
  const DeletedEntry deleted[] = {
      {"GT_COMPRESS01", "GT COMPRESSED", 2, 1, ""},
      {"BASLUS-00495WARZONE", "WAR", 2, 2, "block 1 of it now belongs to another save"},
  };
  const std::string text = CardListText(records, 3, deleted);
  EXPECT_NE(text.find("d0  GT_COMPRESS01             2 blocks  1 frame   GT COMPRESSED  (deleted)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("d1  BASLUS-00495WARZONE       2 blocks  2 frames  WAR  (deleted, cannot be restored: "
                      "block 1 of it now belongs to another save)\n"),
            std::string::npos)
      << text;
  // The total counts the live saves alone, and stays the last line.
  EXPECT_TRUE(text.ends_with("\n1 save, 3 of 15 blocks used, 12 free\n")) << text;

  const std::string json = CardListJson(records, 3, 0, deleted);
  EXPECT_NE(json.find("\"deleted\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"restorable\": false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"obstacle\": \"block 1 of it now belongs to another save\""), std::string::npos) << json;
  // Without deleted entries the JSON does not mention them at all, not even as false.
  EXPECT_EQ(CardListJson(records, 3, 0).find("deleted"), std::string::npos);
}

TEST(Listings, NamesThatNeedEscapingStayValidJson) {
  // The title is a Shift-JIS lead byte with no second byte; it turns into U+FFFD, since a raw 0x82
  // would not be valid UTF-8.
  const cardvault::DirectoryRecord records[] = {Record("A\"B\\C\x01", 1, 0x11, "\x82")};
  const std::string json = CardListJson(records, 1, 0);
  EXPECT_NE(json.find("\"name\": \"A\\\"B\\\\C\\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"title\": \"\xEF\xBF\xBD\""), std::string::npos) << json;
}

TEST(TerminalText, ControlBytesShowAsEscapes) {
  struct Row {
    const char* name;
    // A string_view with an explicit length, because one row holds a zero byte that would end a C
    // string after the "A".
    std::string_view text;
    const char* shown;
  };
  constexpr Row ROWS[] = {
      {"plain", "BESLES-00001", "BESLES-00001"},
      {"window title", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"clear screen", "\x1B[2J", "\\x1B[2J"},
      {"zero, tab, newline, DEL", std::string_view("A\0\t\n\x7F", 5), "A\\x00\\x09\\x0A\\x7F"},
      {"unit separator, blank", "\x1F ", "\\x1F "},
      {"UTF-8 stays", "\xEF\xBC\xA1~", "\xEF\xBC\xA1~"},
  };
  for (const Row& row : ROWS) EXPECT_EQ(ShowControlBytes(row.text), row.shown) << row.name;
}

// A card whose save name and title hold terminal control sequences: the
// text listing shows them as escapes, the JSON keeps them (escaped as JSON).
TEST(Listings, ControlSequencesFromTheCardDoNotReachTheTerminal) {
  const cardvault::DirectoryRecord records[] = {Record("\x1B]0;owned\x07", 1, 0x11, "\x1B[2JA")};
  const std::string text = CardListText(records, 1);
  // The column is padded by the escaped name: its 10 bytes show as 16 characters, followed by 10
  // blanks, just as for the 16-character BESLES-00001GAME above.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            " 0  \\x1B]0;owned\\x07          1 block   1 frame   \\x1B[2JA\n");
  // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
  // negative and look like control bytes.
  for (const char c : text)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  const std::string json = CardListJson(records, 1, 0);
  EXPECT_NE(json.find("\"name\": \"\\u001b]0;owned\\u0007\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"title\": \"\\u001b[2JA\""), std::string::npos) << json;
}

// The text and the JSON name give the offset as six hexadecimal digits, the JSON offset is
// decimal: 0x1AC00 is 109568. A sample flagged false is marked as having no end block.
TEST(Listings, SoundList) {
  const SampleEntry samples[] = {{0x1AC00, 960, true}, {0x7FF00, 256, false}};
  EXPECT_EQ(SoundListText(samples),
            "01AC00     960 bytes\n07FF00     256 bytes  (no end block)\n2 samples\n");
  const std::string json = SoundListJson(samples);
  EXPECT_NE(json.find("\"offset\": 109568"), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"01AC00\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"complete\": false"), std::string::npos) << json;
}

} // namespace
} // namespace cartctl
