/*
 * Checks the functions that work on a card image in memory: recognising it, listing and clearing
 * words, and building the title, the clipboard text and the delete question. ImageBuilder supplies
 * images that are zero apart from the marker and what a test sets. A word's position in the list
 * is not its record number, and the listing and clearing tests rest on that difference.
 */
#include "wordpeek/core/word_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "wordpeek/tests/image_builder.h"

namespace wordpeek {
namespace {

using test::ImageBuilder;
using test::Sjis;

TEST(WordpeekWordImage, RecognisesTheImage) {
  struct Row {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    bool expected;
  };
  const Row rows[] = {
      {"good image", [] { return ImageBuilder().Bytes(); }, true},
      {"131071 bytes",
       [] {
         auto b = ImageBuilder().Bytes();
         b.pop_back();
         return b;
       },
       false},
      {"131073 bytes",
       [] {
         auto b = ImageBuilder().Bytes();
         b.push_back(0);
         return b;
       },
       false},
      {"marker without its last blank", [] { return ImageBuilder().Put(MARKER_OFFSET + 15, {0}).Bytes(); },
       false},
      {"marker one byte late",
       [] {
         // The marker area becomes " Canbe anywhere ", starting one byte late. Recognition looks
         // at the fixed offset 0x2004 and must not match it.
         return ImageBuilder().Put(MARKER_OFFSET, {' '}).Put(MARKER_OFFSET + 1, {'C', 'a', 'n'}).Bytes();
       },
       false},
      {"zero image", [] { return std::vector<uint8_t>(IMAGE_SIZE); }, false},
      {"empty", [] { return std::vector<uint8_t>(); }, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsWordImage(row.make()), row.expected) << row.name;
}

TEST(WordpeekWordImage, ListsNonEmptyRecordsInTableOrder) {
  auto image = ImageBuilder()
                   .Record(2, {0x51, 0x00})
                   .Record(3, {0x0F, 0x00})       // listed, no character
                   .Record(7, {0x20, 0x20, 0x00}) // listed, only blanks
                   .Record(9, {0x00, 0x52})       // empty: first byte 0
                   .Record(271, {0x0F, 0x41, 0x00})
                   .Bytes();
  // Records 3 and 7 decode to empty texts but are still listed, because the first byte decides and
  // not the decoded word. List positions 0 to 3 are therefore records 2, 3, 7 and 271.
  EXPECT_EQ(WordList(image), (std::vector<std::string>{Sjis({0x82A0}), "", "", Sjis({0x8260})}));
  EXPECT_TRUE(WordList(ImageBuilder().Bytes()).empty());
  // A short buffer lists only the records it holds.
  image.resize(WORD_TABLE_OFFSET + 4 * WORD_RECORD_SIZE);
  // The buffer now ends right after record 3, which leaves records 2 and 3.
  EXPECT_EQ(WordList(image).size(), 2u);
}

TEST(WordpeekWordImage, UnterminatedLastWordRunsIntoTheOwnerName) {
  auto builder = ImageBuilder().Owner({0x52, 0x00});
  // Fills all 64 bytes of record 271, leaving no zero byte. The table ends where the owner name
  // starts (0x1AC00 + 272 * 64 = 0x1F000), so decoding runs on into the 0x52 and stops at the zero
  // after it.
  for (size_t i = 0; i < WORD_RECORD_SIZE; ++i)
    builder.Put(WORD_TABLE_OFFSET + 271 * WORD_RECORD_SIZE + i, {0x51});
  std::string expected;
  for (size_t i = 0; i < WORD_RECORD_SIZE; ++i) expected += Sjis({0x82A0});
  expected += Sjis({0x82A2});
  EXPECT_EQ(WordList(builder.Bytes()), std::vector<std::string>{expected});

  // An owner name that fills the rest of the image stops at its end.
  auto image = ImageBuilder().Bytes();
  std::fill(image.begin() + OWNER_NAME_OFFSET, image.end(), 0x51);
  // The owner name covers 4096 bytes, each giving a two-byte code: 8192. The first 8 is さんちの, the
  // second is の (2) with "Word" and two blanks (6), and the empty companion name adds nothing, so
  // the title has 8208 bytes.
  EXPECT_EQ(TitleText(image).size(), (IMAGE_SIZE - OWNER_NAME_OFFSET) * 2 + 8 + 8);
}

TEST(WordpeekWordImage, ClearWordZeroesOnlyThatRecord) {
  struct Row {
    const char* name;
    // A position in the word list, not a record number: with records 2, 5 and 271 filled, index 1
    // is record 5.
    size_t index;
    bool cleared;
    size_t record; // cleared record
    std::vector<std::string> after;
  };
  const std::string a = Sjis({0x82A0}), i = Sjis({0x82A2}), u = Sjis({0x82A4});
  const Row rows[] = {
      {"first listed record after empty ones", 0, true, 2, {i, u}},
      {"middle", 1, true, 5, {a, u}},
      {"last record of the table", 2, true, 271, {a, i}},
      {"no such word", 3, false, 0, {a, i, u}},
  };
  for (const Row& row : rows) {
    // The 0x77 behind the zero byte of record 2 is not part of the word, but it must be cleared
    // with the rest of the 64 bytes.
    auto image = ImageBuilder().Record(2, {0x51, 0, 0x77}).Record(5, {0x52}).Record(271, {0x53}).Bytes();
    auto expected = image;
    if (row.cleared) {
      auto begin =
          expected.begin() + static_cast<ptrdiff_t>(WORD_TABLE_OFFSET + row.record * WORD_RECORD_SIZE);
      std::fill(begin, begin + WORD_RECORD_SIZE, 0);
    }
    EXPECT_EQ(ClearWord(image, row.index), row.cleared) << row.name;
    // Comparing the whole image also catches a change outside the record and, for "no such word",
    // any change at all.
    EXPECT_TRUE(image == expected) << row.name;
    EXPECT_EQ(WordList(image), row.after) << row.name;
  }
}

TEST(WordpeekWordImage, TitleText) {
  const std::string joint = Sjis({0x82B3, 0x82F1, 0x82BF, 0x82CC}); // さんちの
  // "Word" and its blanks are single-byte characters, so they are appended as they are; Sjis would
  // write two bytes for each.
  const std::string end = Sjis({0x82CC}) + "Word  ";                // のWord
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
    std::string expected;
  };
  const Row rows[] = {
      {"both names", ImageBuilder().Owner({0x51, 0x00}).Companion({0x0F, 0x41, 0x00}).Bytes(),
       Sjis({0x82A0}) + joint + Sjis({0x8260}) + end},
      {"no names", ImageBuilder().Bytes(), joint + end},
      {"companion only", ImageBuilder().Companion({0x52, 0x00}).Bytes(), joint + Sjis({0x82A2}) + end},
  };
  for (const Row& row : rows) EXPECT_EQ(TitleText(row.image), row.expected) << row.name;
}

TEST(WordpeekWordImage, ClipboardText) {
  EXPECT_EQ(ClipboardText(ImageBuilder().Bytes()), "\r");
  auto image = ImageBuilder().Record(0, {0x51}).Record(1, {0x0F}).Record(4, {0x52}).Bytes();
  // Record 1 holds just the switch byte, so its word is empty but still gets its own CR LF. The
  // lone CR follows the last line end.
  EXPECT_EQ(ClipboardText(image), Sjis({0x82A0}) + "\r\n\r\n" + Sjis({0x82A2}) + "\r\n\r");
}

TEST(WordpeekWordImage, DeleteQuestion) {
  // Built by appending: the brackets are single bytes around the word.
  std::string expected = "\xA2";
  expected += Sjis({0x82A0});
  expected += "\xA3";
  expected +=
      Sjis({0x82F0, 0x8DED, 0x8F9C, 0x82B5, 0x82C4, 0x82E0, 0x97C7, 0x82A2, 0x82C5, 0x82B7, 0x82A9, 0x8148});
  EXPECT_EQ(DeleteQuestion(Sjis({0x82A0})), expected);
}

} // namespace
} // namespace wordpeek
