#include "cheatsmith/core/code_list_decompiler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/code_file_builder.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_packing.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

std::span<const uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// EXPECT rather than ASSERT, because ASSERT returns without a value and this function must return
// one. With offset 0 and the limit check off, the result is bare code data of whatever length the
// list needs.
Bytes Compile(std::string_view text) {
  const CompileResult result =
      CompileCodeList(Span(text), {.code_offset = 0, .block_size = 0, .limit_check = false});
  EXPECT_TRUE(result.Ok()) << text;
  return result.code_data;
}

TEST(CodeListDecompiler, WritesText) {
  struct Row {
    const char* name;
    std::string_view list;
    // A value prints in 8 digits or is cut to its low 4, so 12345678 becomes 5678 on a narrow
    // line. Width follows the address: 52012345 is wide, 50012345 is not. A first line of type A
    // widens its whole group, and an FFFFFFFF line with value 1 narrows what follows until one
    // with value 0.
    std::string_view text;
  } rows[] = {
      {"empty list", "", ""},
      {"title and one master code line", "'Game'\n80012345 1234\n",
       "\"Game\"\r\n\"master code\"\r\n80012345-1234\r\n.end\r\n\r\n"},
      {"master code values keep their low 16 bits", "'G'\n80012345 12345678\n",
       "\"G\"\r\n\"master code\"\r\n80012345-5678\r\n.end\r\n\r\n"},
      {"group off, no lines", "'G'\n'Max money' .off\n", "\"G\"\r\n\"Max money\" .off\r\n.end\r\n\r\n"},
      {"widths by code type",
       "'G' 'n'\n80012345 1234\n52012345 12345678\n50012345 12345678\n70012345 5\n"
       "6A000000 1\n62000000 2\n66000000 3\n90000000 4\nB0000000 5\n30000000 12345678\n",
       "\"G\"\r\n\"n\"\r\n80012345-1234\r\n52012345-12345678\r\n50012345-5678\r\n70012345-00000005\r\n"
       "6A000000-00000001\r\n62000000-00000002\r\n66000000-0003\r\n90000000-00000004\r\nB0000000-00000005\r\n"
       "30000000-5678\r\n.end\r\n\r\n"},
      {"type A on the first line: the group is wide", "'G' 'n'\nA0001234 1\n80000000 2\n",
       "\"G\"\r\n\"n\"\r\nA0001234-00000001\r\n80000000-00000002\r\n.end\r\n\r\n"},
      {"type A later in the group is not", "'G' 'n'\n80000000 2\nA0001234 1\n",
       "\"G\"\r\n\"n\"\r\n80000000-0002\r\nA0001234-0001\r\n.end\r\n\r\n"},
      {"FFFFFFFF lines set and clear narrow",
       "'G' 'n'\n52000000 1\nFFFFFFFF 1\n52000000 2\nFFFFFFFF 0\n52000000 3\n",
       "\"G\"\r\n\"n\"\r\n52000000-00000001\r\nFFFFFFFF-0001\r\n52000000-0002\r\nFFFFFFFF-0000\r\n"
       "52000000-00000003\r\n.end\r\n\r\n"},
      {"flags are cleared for each group", "'G' 'a'\nA0000000 1\n'b'\n80000000 2\n",
       "\"G\"\r\n\"a\"\r\nA0000000-00000001\r\n\"b\"\r\n80000000-0002\r\n.end\r\n\r\n"},
      {"two games", "'A' .end 'B' 'x' 1 2",
       "\"A\"\r\n.end\r\n\r\n\"B\"\r\n\"x\"\r\n00000001-0002\r\n.end\r\n\r\n"},
  };
  for (const auto& row : rows) {
    const DecompileResult result = DecompileDataFile(Compile(row.list));
    ASSERT_TRUE(result.Ok()) << row.name;
    EXPECT_EQ(AsText(result.text), row.text) << row.name;
  }
}

TEST(CodeListDecompiler, RefusesWhatIsNoCodeData) {
  // 17 bytes, ending in an 8-byte line and 0xFF. Dropping 3 bytes below therefore leaves 6 of the
  // line's 8 bytes.
  const Bytes good = Compile("'G' 'n' 1 2");
  Bytes no_terminator = good;
  no_terminator.pop_back();
  // One group with no lines and the flag byte 0x32. The rest follows the layout, so only the flag
  // can cause the refusal.
  const Bytes bad_flag = {'G', 0, 0x31, 0x30, 'n', 0, 0x30, 0x32, 0xFF};
  Bytes cut_line = good;
  cut_line.resize(good.size() - 3);
  struct Row {
    const char* name;
    Bytes data;
    DecompileError error;
  } rows[] = {
      {"nothing", {}, DecompileError::kTruncated},
      {"no NUL in the first 256 bytes", Bytes(256, 'a'), DecompileError::kNoTitle},
      {"code list text", Bytes{'\'', 'G', '\'', '\n', '1', ' ', '2', '\n'}, DecompileError::kTruncated},
      {"no terminator", no_terminator, DecompileError::kTruncated},
      {"title without counts", {'G', 0}, DecompileError::kTruncated},
      {"flag neither 0x30 nor 0x31", bad_flag, DecompileError::kBadFlag},
      {"line cut short", cut_line, DecompileError::kTruncated},
      {"count larger than the data", {'G', 0, 0x30, 0x35, 0, 0, 0, 0, 0xFF}, DecompileError::kTruncated},
      {"group name without its NUL", {'G', 0, 0x31, 0x30, 'n', 'a'}, DecompileError::kTruncated},
  };
  // A missing NUL gives kNoTitle only when 256 bytes were there to search; the 8 bytes of list
  // text run out first and count as truncated.
  for (const auto& row : rows) {
    EXPECT_EQ(DecompileDataFile(row.data).error, row.error) << row.name;
  }
  // The NUL may be the 256th byte.
  Bytes long_title(255, 'a');
  long_title.insert(long_title.end(), {0, 0x30, 0x30, 0xFF});
  EXPECT_TRUE(DecompileDataFile(long_title).Ok());
}

BuildResult Build(std::string_view list, bool readonly, bool autosize = true) {
  BuildOptions options;
  options.input_path = "codes.txt";
  options.readonly = readonly;
  options.autosize = autosize;
  return BuildCodeFile(Span(list), options);
}

TEST(CodeListDecompiler, FindsCodeDataInSaveFiles) {
  constexpr std::string_view LIST = "'Game'\n'master code'\n80012345 1234\n'Lives' 8001AAAA 0063\n.end\n";
  // The text from bare code data is the yardstick, so both kinds of save must lead to the same
  // code data.
  const std::string expected = AsText(DecompileDataFile(Compile(LIST)).text);
  const BuildResult plain = Build(LIST, false);
  const BuildResult packed = Build(LIST, true);
  ASSERT_TRUE(plain.Ok());
  ASSERT_TRUE(packed.Ok());
  for (const auto& [name, file] :
       {std::pair{"plain save", plain.file}, std::pair{"read-only save", packed.file}}) {
    const DecompileResult result = DecompileDataFile(file);
    ASSERT_TRUE(result.Ok()) << name;
    EXPECT_EQ(AsText(result.text), expected) << name;
  }
  // A damaged packed stream is no data file.
  Bytes damaged(packed.file.begin(), packed.file.begin() + 0x142 + 2);
  // The stream starts at 0x142, which is the 54-byte header plus 0x10C. The two bytes kept are its
  // first flag byte and first literal, so unpacking runs out before the end mark.
  EXPECT_EQ(DecompileDataFile(damaged).error, DecompileError::kBadPacking);
  // A header without "MXSD" is taken as bare code data (and fails as such).
  Bytes no_magic = plain.file;
  // 0x136 is the 54-byte header plus 0x100, the first letter of the tag.
  no_magic[0x136] = 'X';
  EXPECT_FALSE(DecompileDataFile(no_magic).Ok());
}

// A generated list whose values survive the text: master code values and
// values printed in 4 digits fit 16 bits.
std::string GeneratedList(uint32_t seed) {
  std::mt19937 rng(seed);
  std::string text;
  auto line = [&](uint32_t address, uint32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08X %X\n", address, value);
    text += buffer;
  };
  for (int game = 0; game < 4; ++game) {
    text += "\"Game " + std::to_string(game) + "\"\n";
    if (rng() % 2) text += "\"master code\"\n";
    // The bound is drawn anew on each pass, so the loop stops at the first draw not above k: at
    // most two master lines here, and at most four groups below. Adding or removing a draw changes
    // everything generated after it.
    for (int k = 0; k < static_cast<int>(rng() % 3); ++k)
      line(0xD0000000 | (rng() & 0xFFFFFF), rng() & 0xFFFF);
    for (int group = 0; group < static_cast<int>(rng() % 5); ++group) {
      text += "'code " + std::to_string(group) + "'" + (rng() % 3 == 0 ? " .off\n" : "\n");
      const uint32_t first_type = rng() % 3 == 0 ? 0xA : 8;
      // The bound is at least 1, so each group has a first line, and that line carries first_type.
      for (int k = 0; k < static_cast<int>(1 + rng() % 6); ++k) {
        // Type 0xA is left out because it widens a group only from the first line. Without 0xF no
        // FFFFFFFF line can occur, so the width rule below needs no narrow state.
        static const uint32_t TYPES[] = {0x3, 0x5, 0x7, 0x8, 0x9, 0xB, 0xD, 0xE};
        const uint32_t type = k == 0 ? first_type : TYPES[rng() % std::size(TYPES)];
        const uint32_t subtype = rng() % 16;
        const uint32_t address = (type << 28) | (subtype << 24) | (rng() & 0xFFFFFF);
        const bool wide = first_type == 0xA || type == 7 || type == 9 || type == 0xB ||
                          ((type == 5 || type == 6) && (subtype == 2 || subtype == 0xA));
        line(address, wide ? static_cast<uint32_t>(rng()) : rng() & 0xFFFF);
      }
    }
    // Without ".end" the next title would be read as a group name of this game.
    text += ".end\n";
  }
  return text;
}

TEST(CodeListDecompiler, CompileDecompileCompileGivesTheSameCodeData) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::string list = GeneratedList(seed);
    const Bytes first = Compile(list);
    const DecompileResult text = DecompileDataFile(first);
    ASSERT_TRUE(text.Ok()) << list;
    const std::string again(text.text.begin(), text.text.end());
    // The seeds are fixed, so a failing list comes back on the next run, and it is printed with
    // the failure.
    EXPECT_EQ(Compile(again), first) << list;
  }
  // The two named exceptions: a value above 16 bits in a master code line,
  // and a name holding a double quote.
  const Bytes wide_master = Compile("'G' 80000000 12345");
  // 12345 is hexadecimal and prints as 2345, so the second compile stores a different value.
  EXPECT_NE(Compile(AsText(DecompileDataFile(wide_master).text)), wide_master);
  const Bytes quoted = Compile("'G' 'say \"hi\"' 1 2");
  // Names are written between double quotes, so the quote before hi closes the name early when the
  // text is compiled again.
  EXPECT_NE(Compile(AsText(DecompileDataFile(quoted).text)), quoted);
}

} // namespace
} // namespace cheatsmith
