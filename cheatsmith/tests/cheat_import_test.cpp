// The importers on small databases written here: both formats, the options
// of the sectioned one, the summary, and damaged or hostile files.

#include <gtest/gtest.h>

#include <algorithm>

#include "cheatsmith/core/cheat_import.h"
#include "cheatsmith/core/cheat_text.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/tests/code_data_walk.h"
#include "platform/shift_jis.h"

namespace cheatsmith {
namespace {

// Given to ImportCodeList as its encoder. The flag reports whether the text survived the
// conversion whole.
std::string Encode(std::string_view utf8, bool* lossless) {
  return platform::Utf8ToShiftJisString(utf8, lossless);
}

// Nothing is read from disk, but the path still matters: a game's title can come from the file
// name, as "Pixel Racer" does in the libretro case below.
base::Result<ImportedList> Import(std::string_view text, std::string path,
                                  const ImportOptions& options = {}) {
  const std::vector<DatabaseFile> files = {{std::move(path), {text.begin(), text.end()}}};
  return ImportCodeList(files, options, Encode);
}

// Compiles the imported list and walks the result, so the tests compare the codes themselves and
// not the wording of the list. A compile error is reported without stopping the test, and data
// that cannot be walked gives an empty vector, so check the size before indexing.
std::vector<test::WalkedGame> Games(const ImportedList& list) {
  CompileOptions options;
  options.limit_check = false;
  const CompileResult compiled =
      CompileCodeList({reinterpret_cast<const uint8_t*>(list.text.data()), list.text.size()}, options);
  EXPECT_TRUE(compiled.Ok()) << compiled.Message();
  return test::WalkCodeData(compiled.code_data).value_or(std::vector<test::WalkedGame>{});
}

// Looks for a part of the reason, so a test need not repeat its full wording. An empty text
// matches any note of that kind, but still needs one to exist.
bool HasNote(const ImportResult& result, NoteKind kind, std::string_view text) {
  return std::ranges::any_of(result.notes, [&](const ImportNote& note) {
    return note.kind == kind && note.reason.find(text) != std::string::npos;
  });
}

// Six cheats, one for each case: a plain code, a choice from a list, a number from a range, one
// switched off, one of a type that is not converted and one without codes. The '?' digits are
// where the chosen value goes, so 000? with Forest:1 becomes 0001.
constexpr std::string_view SECTIONED = "; CHTDB: SLUS-99999 [Pixel Racer (USA)]\n"
                                       "[Infinite Time]\n"
                                       "Type = Gameshark\n"
                                       "Activation = EndFrame\n"
                                       "80012345 0063\n"
                                       "[Stage]\n"
                                       "Option = Forest:1\n"
                                       "Option = Desert:0x2\n"
                                       "80020000 000?\n"
                                       "[Speed]\n"
                                       "OptionRange = 5:9\n"
                                       "80030000 00??\n"
                                       "[Off]\n"
                                       "Ignore = true\n"
                                       "80040000 0001\n"
                                       "[Patch]\n"
                                       "Type = Patch\n"
                                       "80050000 0001\n"
                                       "[Empty]\n"
                                       "Type = Gameshark\n";

TEST(CheatImport, SectionedDatabaseWithOptions) {
  // The options hold numbers for cheats by name, then one number for all of them. Speed allows 5
  // to 9, so 7 and 9 are taken while 12 falls back to 5.
  struct Row {
    const char* name;
    ImportOptions options;
    uint32_t speed;
  };
  const Row rows[] = {
      {"no option: the low end", {}, 5},
      {"a number for the cheat", {{{"Speed", 7}}, std::nullopt}, 7},
      {"a number for every cheat", {{}, 9}, 9},
      {"outside the range: the low end", {{}, 12}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto list = Import(SECTIONED, "/db/SLUS-99999.cht", row.options);
    ASSERT_TRUE(list) << list.Failure().Message();
    const auto games = Games(*list);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].title, "Pixel Racer (USA)");
    struct Want {
      std::string name;
      bool on;
      CodeLine line;
    };
    // Stage becomes one code for each choice, with only the first switched on. Its values are the
    // same in all rows, so a number given for every cheat must leave a list of choices alone. Off
    // is kept but switched off.
    const std::vector<Want> want = {{"Infinite Time", true, {0x80012345, 0x63}},
                                    {"Stage (Forest)", true, {0x80020000, 1}},
                                    {"Stage (Desert)", false, {0x80020000, 2}},
                                    {"Speed", true, {0x80030000, row.speed}},
                                    {"Off", false, {0x80040000, 1}}};
    ASSERT_EQ(games[0].codes.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(games[0].codes[k].name, want[k].name);
      EXPECT_EQ(games[0].codes[k].on, want[k].on) << want[k].name;
      EXPECT_EQ(games[0].codes[k].lines, std::vector<CodeLine>{want[k].line}) << want[k].name;
    }
    // Cheats are counted and not codes: Stage counts once though it gives two codes. The two left
    // out are Patch and Empty, so four cheats make the five codes above.
    EXPECT_EQ(list->result.cheats_read, 6u);
    EXPECT_EQ(list->result.cheats_left_out, 2u);
    EXPECT_TRUE(HasNote(list->result, NoteKind::kLeftOut, "a Patch cheat"));
    EXPECT_TRUE(HasNote(list->result, NoteKind::kLeftOut, "no code"));
  }
}

TEST(CheatImport, LibretroMasterCodeAndSummary) {
  const auto list = Import("cheats = 3\n"
                           "cheat0_desc = \"Enable Code (Must Be On)\"\n"
                           "cheat0_code = \"D0012345+0001\"\n"
                           "cheat1_desc = \"Infinite HP\"\n"
                           "cheat1_code = \"8001234+0063\"\n"
                           "cheat2_desc = \"Max money\"\n"
                           "cheat2_code = \"80020000 270F+80020002 ????\"\n"
                           "cheat2_enable = true\n",
                           "/db/Pixel Racer (USA) (GameShark).cht");
  ASSERT_TRUE(list) << list.Failure().Message();
  const auto games = Games(*list);
  ASSERT_EQ(games.size(), 1u);
  // The title comes from the file name, and both bracketed parts are dropped. The sectioned
  // database above keeps its "(USA)" because its title is taken from the text.
  EXPECT_EQ(games[0].title, "Pixel Racer");
  // The enable code becomes the game's master code and is not listed among the cheats. With
  // "Infinite HP" left out for its 7-digit address, one named code remains.
  EXPECT_EQ(games[0].master, (std::vector<CodeLine>{{0xD0012345, 1}}));
  ASSERT_EQ(games[0].codes.size(), 1u);
  EXPECT_EQ(games[0].codes[0].name, "Max money");
  EXPECT_TRUE(games[0].codes[0].on);
  // An address and its value may be joined by a space or by '+', and '+' also separates one pair
  // from the next, so this text is two lines and not four separate parts.
  EXPECT_EQ(games[0].codes[0].lines, (std::vector<CodeLine>{{0x80020000, 0x270F}, {0x80020002, 0}}));
  EXPECT_EQ(ImportSummary(list->result, 10),
            "3 cheats, 1 left out\n"
            "  left out: \"Infinite HP\" line 5: not an 8-digit address and a value (8001234 0063)\n"
            "  note: \"Max money\" line 7: '?' digits (to be typed in) taken as 0");
}

TEST(CheatImport, NamesBecomeShiftJis) {
  struct Row {
    const char* desc;
    std::string want; // Shift-JIS bytes
    bool noted;
  };
  // In the second row the bytes C3 83 C2 B6 decode to two characters, C3 and B6, which are
  // themselves the UTF-8 bytes of ö, so a second decoding is needed. E9 alone is not valid UTF-8
  // and is read as é. The quotes inside the fifth name must be kept, so the name cannot end at the
  // first quote after its start.
  const Row rows[] = {
      {"Unzerst\xC3\xB6rbar", "Unzerstorbar", false},          // ö: no Shift-JIS form, a plain o
      {"Unzerst\xC3\x83\xC2\xB6rbar", "Unzerstorbar", false},  // the same, encoded twice
      {"Caf\xE9", "Cafe", false},                              // Windows-1252
      {"\xE7\x84\xA1\xE9\x99\x90", "\x96\xB3\x8C\xC0", false}, // 無限
      {"Say \"hi\"", "Say \"hi\"", false},
      {"\xF0\x9F\x98\x80 Smile", "? Smile", true}, // an emoji has no form at all
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desc);
    const std::string text =
        std::string("cheats = 1\ncheat0_desc = \"") + row.desc + "\"\ncheat0_code = \"80010000+0001\"\n";
    const auto list = Import(text, "game.cht");
    ASSERT_TRUE(list);
    const auto games = Games(*list);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_EQ(games[0].codes.size(), 1u);
    EXPECT_EQ(games[0].codes[0].name, row.want);
    // Compared both ways: a letter replaced by its plain form must give no note, while a '?' in
    // its place must.
    EXPECT_EQ(HasNote(list->result, NoteKind::kNote, "without a Shift-JIS form"), row.noted);
  }
}

// Cheats are numbered from 0 without gaps and differ only in name, so the last of 600 is "Cheat
// 599".
std::string ManyCheats(size_t count) {
  std::string text = "cheats = " + std::to_string(count) + "\n";
  for (size_t k = 0; k < count; ++k) {
    text += "cheat" + std::to_string(k) + "_desc = \"Cheat " + std::to_string(k) + "\"\ncheat" +
            std::to_string(k) + "_code = \"80010000+0001\"\n";
  }
  return text;
}

TEST(CheatImport, DamagedAndHostileFiles) {
  // A row with a failure expects the import to fail with that code, and its kind and note are not
  // looked at. The others must import something and give the note.
  struct Row {
    const char* name;
    std::string text;
    std::string path;
    std::optional<base::ErrorCode> failure;
    NoteKind kind;
    std::string note; // a note that must be there
  };
  std::string binary(4096, '\0');
  // 37 is odd, so each run of 256 bytes holds every byte value once, zeros and line ends among
  // them.
  for (size_t k = 0; k < binary.size(); ++k) binary[k] = static_cast<char>(k * 37);
  const std::string long_name(10000, 'x');
  const Row rows[] = {
      {"binary file", binary, "x.cht", base::ErrorCode::BadFormat, NoteKind::kNote, ""},
      {"text of no database", "hello\nworld\n", "x.cht", base::ErrorCode::BadFormat, NoteKind::kNote, ""},
      {"a 10,000-character name",
       "cheats = 1\ncheat0_desc = \"" + long_name + "\"\ncheat0_code = \"80010000+0001\"\n", "x.cht",
       std::nullopt, NoteKind::kNote, "cut to 240"},
      {"a section with no code", "[Nothing]\nType = Gameshark\n[Something]\n80010000 0001\n",
       "SLUS-00001.cht", std::nullopt, NoteKind::kLeftOut, "no code"},
      {"numbers that skip",
       "cheats = 2\ncheat0_desc = \"A\"\ncheat0_code = \"80010000+0001\"\ncheat3_desc = \"B\"\ncheat3_code = "
       "\"80010000+0002\"\n",
       "x.cht", std::nullopt, NoteKind::kNote, "no cheats numbered 1 to 2"},
      {"a number used twice",
       "cheats = 2\ncheat0_desc = \"A\"\ncheat0_code = \"80010000+0001\"\ncheat0_desc = \"B\"\ncheat0_code = "
       "\"80010000+0002\"\n",
       "x.cht", std::nullopt, NoteKind::kLeftOut, "used again on line 4"},
      {"nothing converts", "cheats = 1\ncheat0_desc = \"A\"\ncheat0_code = \"$0123456789AB\"\n", "x.cht",
       base::ErrorCode::NotFound, NoteKind::kNote, ""},
      {"a quote that never closes", "cheats = 1\ncheat0_desc = \"A\ncheat0_code = \"80010000+0001\n", "x.cht",
       std::nullopt, NoteKind::kNote, "does not close"},
      {"too many lines for one code",
       "cheats = 2\ncheat0_desc = \"A\"\ncheat0_code = \"" +
           [] {
             std::string code;
             // 256 lines, one more than a code may have. The second cheat in this row gives the
             // import something to keep; with nothing left it would fail as in "nothing converts".
             for (int k = 0; k < 256; ++k) code += "80010000+0001+";
             return code;
           }() +
           "\"\ncheat1_desc = \"B\"\ncheat1_code = \"80010000+0001\"\n",
       "x.cht", std::nullopt, NoteKind::kLeftOut, "more than 255 code lines"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto list = Import(row.text, row.path);
    if (row.failure) {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.Failure().Code(), *row.failure);
      // A failed import holds no list, so the checks below cannot run on it.
      continue;
    }
    ASSERT_TRUE(list) << list.Failure().Message();
    EXPECT_TRUE(HasNote(list->result, row.kind, row.note)) << ImportSummary(list->result, 20);
    EXPECT_FALSE(Games(*list).empty());
  }
}

TEST(CheatImport, AGameOfManyCheatsIsWrittenInParts) {
  const auto list = Import(ManyCheats(600), "/db/Huge (USA).cht");
  ASSERT_TRUE(list);
  const auto games = Games(*list);
  ASSERT_EQ(games.size(), 3u); // 600 codes, 255 a game
  EXPECT_EQ(games[0].title, "Huge (part 1)");
  EXPECT_EQ(games[2].title, "Huge (part 3)");
  EXPECT_EQ(games[0].codes.size(), 255u);
  // Two full parts take 510 of the 600 codes and leave 90. The last name shows that the order is
  // kept across the parts.
  EXPECT_EQ(games[2].codes.size(), 90u);
  EXPECT_EQ(games[2].codes.back().name, "Cheat 599");
}

TEST(CheatImport, AHundredThousandCheatsAreWrittenInParts) {
  const auto list = Import(ManyCheats(100000), "/db/Huge (USA).cht");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->codes, 100000u);
  // 392 full parts hold 99,960 codes, so the last 40 need part 393 and there must be no part 394.
  EXPECT_NE(list->text.find("\"Huge (part 393)\""), std::string::npos);
  EXPECT_EQ(list->text.find("\"Huge (part 394)\""), std::string::npos);
}

TEST(CheatImport, ACheatWhoseChoicesAllFailIsLeftOutOnce) {
  // Both choices give a 16-bit code a value of more than 16 bits.
  const auto list =
      Import("[Wide]\nOption = a:1\nOption = b:2\n80010000 4000?\n[Fine]\n80010000 0001\n", "SLUS-00001.cht");
  ASSERT_TRUE(list);
  // The two choices give 40001 and 40002 in hex, both above FFFF. They belong to one cheat, so it
  // is read once and left out once, and only "Fine" gives a code.
  EXPECT_EQ(list->result.cheats_read, 2u);
  EXPECT_EQ(list->result.cheats_left_out, 1u);
  EXPECT_EQ(list->codes, 1u);
}

TEST(CheatImport, FindReadsTitleAndSerial) {
  const std::string sectioned(SECTIONED);
  // The span only points into the string above, which has to outlive it.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(sectioned.data()), sectioned.size());
  const DatabaseHeader header = ReadDatabaseHeader(bytes, "/db/SLUS-99999.cht");
  EXPECT_EQ(header.format, DatabaseFormat::kDuckStation);
  EXPECT_EQ(header.title, "Pixel Racer (USA)");
  EXPECT_EQ(header.serial, "SLUS-99999");
  // The search ignores case and matches part of a title or serial. "racing" must fail although
  // "Racer" begins the same way.
  EXPECT_TRUE(MatchesSearch(header, "/db/SLUS-99999.cht", "pixel"));
  EXPECT_TRUE(MatchesSearch(header, "/db/SLUS-99999.cht", "slus-99"));
  EXPECT_FALSE(MatchesSearch(header, "/db/SLUS-99999.cht", "racing"));
}

} // namespace
} // namespace cheatsmith
