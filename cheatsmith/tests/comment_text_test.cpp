/*
 * Checks the conversion of a UTF-8 comment to Shift-JIS bytes: the byte values, the size limit,
 * and the refusal of text that has no such form.
 */
#include "cheatsmith/app/comment_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cheatsmith/app/settings.h"

namespace cheatsmith {
namespace {

TEST(CommentText, BecomesShiftJisWithinItsSize) {
  // At two bytes each, 64 characters need 128 bytes; 63 fit under the limit of 127, so 126 bytes
  // come out.
  std::string two_byte_chars; // 64 x "あ": 128 Shift-JIS bytes
  for (int k = 0; k < 64; ++k) two_byte_chars += "あ";
  struct Row {
    const char* name;
    std::string comment;
    std::vector<uint8_t> first_bytes;
    size_t size;
  } rows[] = {
      {"empty", "", {}, 0},
      {"ASCII", "Hi!", {'H', 'i', '!'}, 3},
      {"hiragana", "あい", {0x82, 0xA0, 0x82, 0xA2}, 4},
      {"half-width katakana", "ｱ", {0xB1}, 1},
      {"cut at 127 bytes", std::string(200, 'x'), {'x'}, MAX_COMMENT_BYTES},
      {"never inside a character", two_byte_chars, {0x82, 0xA0}, 126},
  };
  for (const Row& row : rows) {
    const auto bytes = CommentToShiftJis(row.comment);
    ASSERT_TRUE(bytes) << row.name;
    EXPECT_EQ(bytes->size(), row.size) << row.name;
    EXPECT_TRUE(std::equal(row.first_bytes.begin(), row.first_bytes.end(), bytes->begin())) << row.name;
  }
}

TEST(CommentText, RefusesWhatShiftJisCannotHold) {
  // The last two are broken UTF-8: a three-byte character cut after two bytes, and a byte UTF-8
  // never uses.
  for (const char* comment : {"\xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac", "\xe3\x81", "\xff"}) {
    EXPECT_FALSE(CommentToShiftJis(comment)) << comment;
  }
}

} // namespace
} // namespace cheatsmith
