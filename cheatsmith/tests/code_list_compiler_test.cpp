#include "cheatsmith/core/code_list_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/messages.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

std::span<const uint8_t> Text(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

CompileResult CompileBare(std::string_view text) {
  return CompileCodeList(Text(text), {.code_offset = 0, .block_size = 0, .limit_check = false});
}

TEST(CodeListCompiler, WritesCodeData) {
  struct Row {
    std::string_view text;
    Bytes code_data;
  } rows[] = {
      {"", {0xFF}},
      {"; only a comment\n# and another\n\n   \r\n", {0xFF}},
      {"'Game'\n.end\n", {'G', 'a', 'm', 'e', 0, 0x30, 0x30, 0xFF}},
      // title, one master code line: one zero byte aligns the line to 8
      {"'Game'\n80012345 1234\n",
       {'G', 'a', 'm', 'e', 0, 0x30, 0x31, 0, 0x45, 0x23, 0x01, 0x80, 0x34, 0x12, 0, 0, 0xFF}},
      // double quotes work the same, separators other than blanks too
      {"\"G\"\n8001a2b4-#100\n", {'G', 0, 0x30, 0x31, 0xB4, 0xA2, 0x01, 0x80, 0x64, 0, 0, 0, 0xFF}},
      {"'G'\n$10:#1$0", {'G', 0, 0x30, 0x31, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0xFF}},
      // a heading, a group on, a group off (".off" on the next line)
      {"'G'\r\n'master code'\r\n1 2\r\n'ab'\r\n3 4\r\n'c'\r\n  .OFF\r\n.end\r\n",
       {'G', 0, 0x32, 0x31, 1, 0, 0, 0, 2, 0, 0, 0,   'a', 'b',  0,    0x31, 0x31,
        0,   0, 0,    3,    0, 0, 0, 4, 0, 0, 0, 'c', 0,   0x30, 0x30, 0xFF}},
      // a heading may be repeated before the first group; a longer heading
      // is a heading as a whole
      {"'G' 'Master Code' 'MASTER CODE (keep on)' 1 2", {'G', 0, 0x30, 0x31, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF}},
      // ".end" closes the game, so the next title opens another
      {"'A' .end 'B'", {'A', 0, 0x30, 0x30, 'B', 0, 0x30, 0x30, 0xFF}},
      // a game open at the end needs no ".end"
      {"'A' 'x' 1 2", {'A', 0, 0x31, 0x30, 'x', 0, 0x31, 0x31, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF}},
      // a comment after a blank; without the blank ";" ends the value and
      // the word after it is the next code line
      {"'G'\n1 2 ;note\n", {'G', 0, 0x30, 0x31, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF}},
      {"'G'\n1 2;3 4\n", {'G', 0, 0x30, 0x32, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF}},
      // three numbers: one code line and the start of the next
      {"'G'\n1 2 3\n", {'G', 0, 0x30, 0x32, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xFF}},
      // Shift-JIS inside quotes; the text ends at its first NUL
      {std::string_view("'\x83\x51'\0'X'", 8), {0x83, 0x51, 0, 0x30, 0x30, 0xFF}},
      // an unclosed quote runs to the end of the text
      {"'abc", {'a', 'b', 'c', 0, 0x30, 0x30, 0xFF}},
  };
  for (const auto& row : rows) {
    const CompileResult result = CompileBare(row.text);
    ASSERT_TRUE(result.Ok()) << row.text << ": " << result.Message();
    EXPECT_EQ(result.code_data, row.code_data) << row.text;
  }
}

TEST(CodeListCompiler, WarnsAboutCodeLinesItReadsOddly) {
  // The code data stays as the syntax reads it; each odd code line gets a
  // warning with the line it begins on.
  struct Row {
    const char* name;
    std::string_view text;
    std::vector<std::string> messages;
  } rows[] = {
      {"well formed", "'G'\n80000000 1234\n'c' .off\n8001A2B4-#100\n.end\n", {}},
      {"no value at the end",
       "'G'\n'c'\n80000000",
       {"line 3: the address 80000000 has no value; read as 80000000-0000"}},
      {"no value before a comment",
       "'G'\n80000000\n# note\n",
       {"line 2: the address 80000000 has no value; read as 80000000-0000",
        "line 3: a code line without an address; read as 00000000-000E"}},
      {"a value on the next line",
       "'G'\n80000000\n1234\n",
       {"line 2: the value of 80000000 is read from line 3; read as 80000000-1234"}},
      {"22 digits",
       "'G'\n\n8000000000000000000000 1\n",
       {"line 3: the address has more digits than 32 bits hold; read as 00000000-0001"}},
      {"a long value",
       "'G'\n80000000 #4294967297\n",
       {"line 2: the value has more digits than 32 bits hold; read as 80000000-0001"}},
      {"a wide value is shown whole",
       "'G'\n80000000\n\n12345678\n",
       {"line 2: the value of 80000000 is read from line 4; read as 80000000-12345678"}},
      {"no address", "'G'\nx 5\n", {"line 2: a code line without an address; read as 00000000-0005"}},
  };
  for (const auto& row : rows) {
    const CompileResult result = CompileBare(row.text);
    ASSERT_TRUE(result.Ok()) << row.name << ": " << result.Message();
    std::vector<std::string> messages;
    for (const CompileWarning& warning : result.warnings) messages.push_back(warning.Message());
    EXPECT_EQ(messages, row.messages) << row.name;
  }
  // The reading itself is unchanged: a missing value is 0.
  EXPECT_EQ(CompileBare("'G'\n80000000").code_data,
            (Bytes{'G', 0, 0x30, 0x31, 0, 0, 0, 0x80, 0, 0, 0, 0, 0xFF}));
  // Warnings before a failure are kept.
  const CompileResult failed = CompileBare("'G'\n123456789 1\n.x\n");
  EXPECT_EQ(failed.error, CompileError::kSyntax);
  ASSERT_EQ(failed.warnings.size(), 1u);
  EXPECT_EQ(failed.warnings[0].kind, CodeLineWarning::kAddressTooLong);
  EXPECT_EQ(failed.warnings[0].line, 2u);
}

TEST(CodeListCompiler, SyntaxErrorsNameTheLine) {
  struct Row {
    std::string_view text;
    uint32_t line;
  } rows[] = {
      {"80012345 1234\n", 1},
      {"; comment\n\n80012345 1234\n", 3},
      {"'G'\n.ENDX\n", 2}, // closes the game, then X is a code line with no game
      {"'G'\n.en\n", 2},
      {"'G'\n.", 2},
      {"'G'\n'n'\n1 2\n'master code'\n", 4},
      // line feeds after values, inside quotes and between address and value
      // all count
      {"'G'\n1 2\n3 4\n.end\n5 6\n", 5},
      {"'a\nb'\n.end\n1 2\n", 4},
      {"'G'\n1\n2\n.end\n3 4\n", 5},
      // a list that ends right after a group name
      {"'G'\n'name'", 2},
      {"'G'\n'name'\n\n", 2},
  };
  for (const auto& row : rows) {
    const CompileResult result = CompileBare(row.text);
    EXPECT_EQ(result.error, CompileError::kSyntax) << row.text;
    EXPECT_EQ(result.line, row.line) << row.text;
  }
}

TEST(CodeListCompiler, SyntaxErrorMessage) {
  EXPECT_EQ(SyntaxErrorMessage(7), std::string(SYNTAX_ERROR_TEXT) + "7     ");
  EXPECT_EQ(SyntaxErrorMessage(123456), std::string(SYNTAX_ERROR_TEXT) + "123456");
  EXPECT_EQ(SyntaxErrorMessage(1234567), std::string(SYNTAX_ERROR_TEXT) + "1234567");
  EXPECT_EQ(CompileBare("1 2").Message(), std::string(SYNTAX_ERROR_TEXT) + "1     ");
}

std::string Lines(size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k) text += "1 2\n";
  return text;
}

TEST(CodeListCompiler, CountsStopAt255) {
  std::string groups = "'G'\n";
  for (int k = 0; k < 255; ++k) groups += "'n' 1 2\n";
  struct Row {
    const char* name;
    std::string text;
    bool ok;
    uint32_t line;
  } rows[] = {
      {"255 master lines", "'G'\n" + Lines(255), true, 0},
      {"256 master lines", "'G'\n" + Lines(256), false, 257},
      {"255 group lines", "'G'\n'n'\n" + Lines(255), true, 0},
      {"256 group lines", "'G'\n'n'\n" + Lines(256), false, 258},
      {"255 groups", groups, true, 0},
      {"256 groups", groups + "'last'\n", false, 257},
  };
  for (const auto& row : rows) {
    const CompileResult result = CompileBare(row.text);
    EXPECT_EQ(result.Ok(), row.ok) << row.name;
    if (!row.ok) {
      EXPECT_EQ(result.error, CompileError::kSyntax) << row.name;
      EXPECT_EQ(result.line, row.line) << row.name;
    }
  }
  const CompileResult full = CompileBare("'G'\n" + Lines(255));
  ASSERT_TRUE(full.Ok());
  EXPECT_EQ(full.code_data[3], 0x2F); // 0x30 + 255, wrapped
}

// Code data of `size` bytes: a title padded so that the data, terminator
// included, is exactly that long.
std::string TextOfSize(size_t size) {
  // "T...": title n bytes + NUL + 2 counts + 0xFF = n + 4
  return "'" + std::string(size - 4, 'T') + "'";
}

TEST(CodeListCompiler, BlockLimit) {
  struct Row {
    const char* name;
    std::string text;
    CompileOptions options;
    CompileError error;
  } rows[] = {
      {"8192 bytes of save data fit one block",
       TextOfSize(8192 - 0x10C),
       {0x10C, 1, true},
       CompileError::kNone},
      {"8193 do not", TextOfSize(8193 - 0x10C), {0x10C, 1, true}, CompileError::kBlockSize},
      {"two blocks", TextOfSize(8193 - 0x10C), {0x10C, 2, true}, CompileError::kNone},
      {"block size 0 fails at once", "", {0x10C, 0, true}, CompileError::kBlockSize},
      {"no limit check", TextOfSize(20000), {0, 1, false}, CompileError::kNone},
      {"read-only work area, 32 blocks", TextOfSize(262144), {0, 32, true}, CompileError::kNone},
      {"one byte more", TextOfSize(262145), {0, 32, true}, CompileError::kBlockSize},
      {"the output area bounds every run",
       TextOfSize(OUTPUT_AREA_SIZE + 1),
       {0, 0, false},
       CompileError::kTooLarge},
  };
  for (const auto& row : rows) {
    const CompileResult result = CompileCodeList(Text(row.text), row.options);
    EXPECT_EQ(result.error, row.error) << row.name;
  }
  // The limit is checked before each statement: a syntax error after the
  // data has overrun reports the overrun.
  const std::string overrun = TextOfSize(9000) + "\n.end\n1 2\n";
  EXPECT_EQ(CompileCodeList(Text(overrun), {0x10C, 1, true}).error, CompileError::kBlockSize);
  EXPECT_EQ(CompileCodeList(Text(overrun), {0x10C, 2, true}).error, CompileError::kSyntax);
  EXPECT_EQ(CompileCodeList(Text(""), {0x10C, 0, true}).Message(), std::string(BLOCK_SIZE_TEXT));
}

} // namespace
} // namespace cheatsmith
