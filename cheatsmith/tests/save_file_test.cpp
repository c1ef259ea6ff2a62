/*
 * Checks how a save file is put together and taken apart again. BuildNameHeader gives the leading
 * name block, BuildSaveHeader the save's title, icon and code block, and FinishSaveData pads the
 * save to whole blocks and stores the code size once the code data has been appended. FindCodeData
 * goes the other way and locates the code data in a finished file, or treats the whole file as
 * bare data.
 */
#include "cheatsmith/core/save_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

// Borrows the characters without copying them, so the text must outlive the span.
std::span<const uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Both "/" and "\\" end a folder name, and the first dot after the last of them ends the file
// name. The 60-letter row is cut to 49 letters: with "CHE-" that is 53 characters, leaving the
// last of the header's 54 bytes for the NUL.
TEST(SaveFile, NameHeader) {
  const std::string sixty(60, 'n');
  struct Row {
    std::string path;
    std::string name;
  } rows[] = {
      {"C:\\codes\\game.txt", "CHE-game"},
      {"/home/user/codes/game.txt", "CHE-game"},
      {"game.txt", "CHE-game"},
      {"game", "CHE-game"},
      {"game.tar.gz", "CHE-game"},
      {"./lists.v2/game.txt", "CHE-game"}, // a '.' in a folder name does not end the name
      {"lists.v2\\game", "CHE-game"},
      {"", "CHE-"},
      {"dir/", "CHE-"},
      {sixty, "CHE-" + std::string(49, 'n')},
  };
  for (const auto& row : rows) {
    const auto header = BuildNameHeader(row.path);
    // Reads up to the first NUL, so it relies on the header always keeping one.
    const std::string name(reinterpret_cast<const char*>(header.data()));
    EXPECT_EQ(name, row.name) << row.path;
    for (size_t k = name.size(); k < header.size(); ++k) EXPECT_EQ(header[k], 0) << row.path << " at " << k;
  }
}

TEST(SaveFile, SaveHeaderLayout) {
  Icon icon;
  // Entries 0 to 14 have two equal bytes and would look the same in either byte order. Entry 15 is
  // 0x0F0F + 0x8000 = 0x8F0F, which shows that the low byte comes first.
  for (size_t k = 0; k < 16; ++k) icon.palette[k] = static_cast<uint16_t>(0x0101 * k + 0x8000 * (k == 15));
  for (size_t k = 0; k < 128; ++k) icon.bitmap[k] = static_cast<uint8_t>(k);
  for (bool read_only : {false, true}) {
    const Bytes header = BuildSaveHeader(Span("ABC"), icon, read_only);
    ASSERT_EQ(header.size(), CODE_DATA_OFFSET);
    // The title starts at offset 4, where "ABC" appears as the full-width pairs 0x8260, 0x8261 and
    // 0x8262.
    const Bytes start = {'S', 'C', 0x11, 0x01, 0x82, 0x60, 0x82, 0x61, 0x82, 0x62};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), header.begin()));
    for (size_t k = 10; k < 0x60; ++k) EXPECT_EQ(header[k], 0) << k;
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(base::LoadU16LE(&header[0x60 + 2 * k]), icon.palette[k]) << k;
    for (size_t k = 0; k < 128; ++k) EXPECT_EQ(header[0x80 + k], icon.bitmap[k]) << k;
    const Bytes code_block = {'M', 'X', 'S', 'D', 0, static_cast<uint8_t>(read_only), 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(code_block.begin(), code_block.end(), header.begin() + 0x100)) << read_only;
  }
  // The default title when the comment is empty or begins with "!".
  for (std::string_view comment : {"", "!"}) {
    const Bytes header = BuildSaveHeader(Span(comment), DefaultIcon(), false);
    EXPECT_EQ(header[4], 0x82) << comment;
    // The default title is 32 bytes long, so the first byte after it is zero.
    EXPECT_EQ(header[4 + 32], 0) << comment;
  }
}

// A save header takes 268 bytes, so one block of 8192 holds 8192 - 268 = 7924 bytes of code data;
// one more byte needs a second block or, without autosize, is refused.
TEST(SaveFile, Length) {
  struct Row {
    const char* name;
    size_t code_size;
    bool autosize;
    uint32_t block_size;
    std::optional<size_t> length;
  } rows[] = {
      {"7924 bytes fill one block", 7924, true, 1, 8192},
      {"one byte more takes two", 7925, true, 1, 16384},
      {"one byte", 1, true, 1, 8192},
      {"block size 3, short data", 1, false, 3, 24576},
      {"block size 1, 7924 bytes", 7924, false, 1, 8192},
      {"longer than the blocks", 7925, false, 1, std::nullopt},
      {"block size 0", 1, false, 0, std::nullopt},
      {"128 blocks fill the output area", 1, false, 128, 128 * 8192},
      {"129 blocks do not fit it", 1, false, 129, std::nullopt},
      {"a block size typed far too large", 1, false, 0xFFFFFFFF, std::nullopt},
  };
  for (const auto& row : rows) {
    Bytes save = BuildSaveHeader({}, DefaultIcon(), false);
    save.resize(CODE_DATA_OFFSET + row.code_size, 0xEE);
    const auto length = FinishSaveData(save, row.autosize, row.block_size);
    EXPECT_EQ(length, row.length) << row.name;
    if (!length) continue;
    EXPECT_EQ(save.size(), *length) << row.name;
    EXPECT_EQ(base::LoadU32LE(&save[CODE_SIZE_OFFSET]), row.code_size) << row.name;
    // ASSERT stops at the first wrong byte; the padding can run to about a megabyte, and EXPECT
    // would report each byte.
    for (size_t k = CODE_DATA_OFFSET + row.code_size; k < save.size(); ++k) ASSERT_EQ(save[k], 0) << row.name;
  }
}

// The name header's 54 bytes and the save header's 268 make 322, or 0x142, which is where the code
// data starts.
TEST(SaveFile, FindsCodeData) {
  Bytes file(54, 0);
  std::copy_n("CHE-x", 5, file.begin());
  Bytes save = BuildSaveHeader({}, DefaultIcon(), true);
  file.insert(file.end(), save.begin(), save.end());
  file.push_back(0x40);
  const CodeDataLocation found = FindCodeData(file);
  EXPECT_TRUE(found.packed);
  // Comparing addresses shows that the result points into the file's own bytes, so it is valid
  // only while that buffer lives unchanged.
  EXPECT_EQ(found.data.data(), file.data() + 0x142);
  EXPECT_EQ(found.data.size(), 1u);

  struct Row {
    const char* name;
    size_t cut;       // file size
    size_t change_at; // a byte changed (or SIZE_MAX)
  } bare_rows[] = {
      {"shorter than 0x142", 0x141, SIZE_MAX},
      {"no CHE-", file.size(), 0},
      {"no MXSD", file.size(), 0x136},
  };
  for (const auto& row : bare_rows) {
    Bytes other(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(row.cut));
    // Flipping 0x20 turns 'C' at 0 or 'M' at 0x136 (54 + 0x100) into lower case, so the marks must
    // match in case too.
    if (row.change_at != SIZE_MAX) other[row.change_at] ^= 0x20;
    const CodeDataLocation bare = FindCodeData(other);
    EXPECT_FALSE(bare.packed) << row.name;
    EXPECT_EQ(bare.data.data(), other.data()) << row.name;
    EXPECT_EQ(bare.data.size(), other.size()) << row.name;
  }
  // Exactly 0x142 bytes: a save with no code data.
  const CodeDataLocation empty = FindCodeData(std::span(file).first(0x142));
  EXPECT_TRUE(empty.packed);
  EXPECT_TRUE(empty.data.empty());
}

TEST(SaveFile, DefaultSettings) {
  EXPECT_TRUE(IsDefaultSetting(""));
  EXPECT_TRUE(IsDefaultSetting("!"));
  EXPECT_TRUE(IsDefaultSetting("!icon.bmp"));
  EXPECT_FALSE(IsDefaultSetting("icon.bmp"));
}

} // namespace
} // namespace cheatsmith
