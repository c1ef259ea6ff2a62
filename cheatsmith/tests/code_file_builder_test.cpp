#include "cheatsmith/core/code_file_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/messages.h"
#include "cheatsmith/core/save_file.h"
#include "cheatsmith/tests/reference_packer.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

// The span points into the caller's characters without copying them, so the text must outlive its
// use.
std::span<const uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view LIST = "'Game'\n80012345 1234\n";
// What LIST compiles to, 17 bytes: the title and its NUL, 0x30 + 0 groups, 0x30 + 1 master lines,
// one zero to reach a multiple of 4, then address and value with the low byte first, and the end
// byte 0xFF.
const Bytes LIST_CODE_DATA = {'G',  'a',  'm',  'e',  0,    0x30, 0x31, 0,   0x45,
                              0x23, 0x01, 0x80, 0x34, 0x12, 0,    0,    0xFF};

// `change` runs after the defaults are set, so it can override each of them. As a plain function
// pointer it takes only lambdas without captures.
BuildResult Build(std::string_view list, void (*change)(BuildOptions&) = nullptr) {
  BuildOptions options;
  options.input_path = "lists/codes.txt";
  const std::string comment = "ABC";
  options.comment = Span(comment);
  if (change) change(options);
  return BuildCodeFile(Span(list), options);
}

TEST(CodeFileBuilder, HeaderFile) {
  const BuildResult result = Build(LIST);
  ASSERT_TRUE(result.Ok());
  ASSERT_EQ(result.file.size(), 54u + 8192u);
  // Building the string from a char pointer stops at the first NUL, so this also checks that the
  // name is terminated. The folder and the extension of "lists/codes.txt" are gone.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.file.data())), "CHE-codes");
  const uint8_t* save = result.file.data() + 54;
  EXPECT_EQ(save[0], 'S');
  EXPECT_EQ(save[4], 0x82);
  EXPECT_EQ(save[0x105], 0);
  EXPECT_EQ(base::LoadU32LE(save + 0x108), LIST_CODE_DATA.size());
  EXPECT_TRUE(std::equal(LIST_CODE_DATA.begin(), LIST_CODE_DATA.end(), save + 0x10C));
  EXPECT_EQ(result.code_data_size, LIST_CODE_DATA.size());
}

TEST(CodeFileBuilder, Modes) {
  struct Row {
    const char* name;
    void (*change)(BuildOptions&);
    // Whole file in bytes: 54 + 8192 for each block, or just the 17 bytes of code data when there
    // is no header.
    size_t file_size;
  } rows[] = {
      {"block size 3", [](BuildOptions& o) { o.block_size = 3; }, 54 + 3 * 8192},
      {"autosize",
       [](BuildOptions& o) {
         o.autosize = true;
         o.block_size = 15;
       },
       54 + 8192},
      {"nonheader: the bare code data", [](BuildOptions& o) { o.nonheader = true; }, LIST_CODE_DATA.size()},
      {"nonheader ignores readonly", [](BuildOptions& o) { o.nonheader = o.readonly = true; },
       LIST_CODE_DATA.size()},
      {"readonly: one block whatever the block size",
       [](BuildOptions& o) {
         o.readonly = true;
         o.block_size = 5;
       },
       54 + 8192},
  };
  for (const auto& row : rows) {
    const BuildResult result = Build(LIST, row.change);
    ASSERT_TRUE(result.Ok()) << row.name;
    EXPECT_EQ(result.file.size(), row.file_size) << row.name;
  }
  // The rows compare sizes only; here the bytes themselves must match.
  EXPECT_EQ(Build(LIST, [](BuildOptions& o) { o.nonheader = true; }).file, LIST_CODE_DATA);

  const BuildResult packed = Build(LIST, [](BuildOptions& o) { o.readonly = true; });
  const uint8_t* save = packed.file.data() + 54;
  EXPECT_EQ(save[0x105], 1);
  // The stream as the reference packer makes it, not as the packer under
  // test does.
  const Bytes stream = test::ReferencePack(LIST_CODE_DATA);
  // With the packed flag set, the size field counts the packed stream, not the 17 bytes it unpacks
  // to.
  EXPECT_EQ(base::LoadU32LE(save + 0x108), stream.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), save + 0x10C));
}

// A list of `lines` code lines with random addresses and values, in groups
// of at most 255 lines, which packs to a little more than its size.
std::string RandomList(size_t lines) {
  std::mt19937 rng(3);
  std::string text = "'G'\n";
  for (size_t k = 0; k < lines; ++k) {
    // A new group every 200 lines keeps each line count under 255, and even 32800 lines need only
    // 164 groups, so no count limit fails before the size limits do.
    if (k % 200 == 0) text += "'g'\n";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08X %08X\n", static_cast<unsigned>(rng()),
                  static_cast<unsigned>(rng()));
    text += buffer;
  }
  return text;
}

TEST(CodeFileBuilder, Failures) {
  // A title of n bytes gives n + 4 bytes of code data: 0x10C + 7920 + 4 = 8192.
  const std::string fits = "'" + std::string(7920, 'T') + "'";
  const std::string overruns = "'" + std::string(7921, 'T') + "'";
  struct Row {
    const char* name;
    std::string list;
    void (*change)(BuildOptions&);
    CompileError error;
    std::string message;
  } rows[] = {
      {"save data of 8192 bytes fits", fits, nullptr, CompileError::kNone, ""},
      {"8193 bytes do not", overruns, nullptr, CompileError::kBlockSize, std::string(BLOCK_SIZE_TEXT)},
      {"block size 0", std::string(LIST), [](BuildOptions& o) { o.block_size = 0; }, CompileError::kBlockSize,
       std::string(BLOCK_SIZE_TEXT)},
      {"beyond the output area", std::string(LIST), [](BuildOptions& o) { o.block_size = 129; },
       CompileError::kBlockSize, std::string(BLOCK_SIZE_TEXT)},
      {"128 blocks", std::string(LIST), [](BuildOptions& o) { o.block_size = 128; }, CompileError::kNone, ""},
      {"syntax error", "1 2\n", nullptr, CompileError::kSyntax, std::string(SYNTAX_ERROR_TEXT) + "1     "},
      {"readonly: unpacked code data over 32 blocks", RandomList(32800),
       [](BuildOptions& o) { o.readonly = true; }, CompileError::kBlockSize, std::string(BLOCK_SIZE_TEXT)},
      {"readonly: packed stream over 262,144 bytes", RandomList(32000),
       [](BuildOptions& o) { o.readonly = true; }, CompileError::kBlockSize, std::string(BLOCK_SIZE_TEXT)},
      {"readonly: random lines that fit once packed", RandomList(28000),
       [](BuildOptions& o) { o.readonly = true; }, CompileError::kNone, ""},
  };
  // Unpacked, 32800 lines take 4 + 164 * 4 + 32800 * 8 + 1 = 263,061 bytes, over the 262,144 of 32
  // blocks. 32000 lines take 256,645 and pass that check, but each literal costs an extra flag
  // bit, so the packed stream overruns.
  for (const auto& row : rows) {
    const BuildResult result = Build(row.list, row.change);
    EXPECT_EQ(result.error, row.error) << row.name;
    EXPECT_EQ(result.Message(), row.message) << row.name;
    if (!result.Ok()) {
      EXPECT_TRUE(result.file.empty()) << row.name;
    }
  }
  // The largest read-only save reads back.
  const BuildResult largest = Build(RandomList(28000), [](BuildOptions& o) { o.readonly = true; });
  ASSERT_TRUE(largest.Ok());
  // 28000 lines are 224,565 bytes of code data. At about 9 bits a byte the stream is near 252,600
  // bytes, which with the 0x10C bytes before it needs 31 blocks.
  EXPECT_EQ(largest.file.size(), 54u + 31 * 8192);
  EXPECT_TRUE(DecompileDataFile(largest.file).Ok());
}

} // namespace
} // namespace cheatsmith
