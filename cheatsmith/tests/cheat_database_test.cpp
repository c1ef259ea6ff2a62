// The importers against the real database files in the shared data: every
// cheat's codes must be those of the faithful conversion kept beside them,
// and the list must compile and decompile to the same codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "cheatsmith/core/cheat_import.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/value_width.h"
#include "cheatsmith/tests/code_data_walk.h"
#include "platform/shift_jis.h"

namespace cheatsmith {
namespace {

namespace fs = std::filesystem;

const fs::path CHEATS = fs::path(SUITE_SHARED_DATA) / "cheats";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<test::WalkedGame> Compiled(const std::string& text, const std::string& what) {
  CompileOptions options;
  options.limit_check = false;
  const CompileResult compiled = CompileCodeList(Bytes(text), options);
  EXPECT_TRUE(compiled.Ok()) << what << ": " << compiled.Message();
  auto games = test::WalkCodeData(compiled.code_data);
  EXPECT_TRUE(games.has_value()) << what;
  return games.value_or(std::vector<test::WalkedGame>{});
}

// A file's cheats in order: the master code lines (when there are any) count
// as the first, with no on/off state; later parts of a split game repeat
// them and add nothing.
struct FlatCheat {
  std::vector<CodeLine> lines;
  std::optional<bool> on;
};
std::vector<FlatCheat> Flatten(const std::vector<test::WalkedGame>& games) {
  std::vector<FlatCheat> flat;
  if (!games.empty() && !games.front().master.empty()) flat.push_back({games.front().master, std::nullopt});
  for (const test::WalkedGame& game : games) {
    for (const test::WalkedCode& code : game.codes) flat.push_back({code.lines, code.on});
  }
  return flat;
}

// The conversion of each database file: the lists beside raw/ hold one game
// (or a game in parts) per source file, each after a "; from ...: PATH"
// comment.
std::map<std::string, std::string> ReferenceConversions() {
  std::map<std::string, std::string> by_file;
  for (const auto& entry : fs::directory_iterator(CHEATS)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string text = ReadText(entry.path());
    size_t at = 0;
    while ((at = text.find("; from ", at)) != std::string::npos) {
      const size_t end_of_line = text.find('\n', at);
      std::string source = text.substr(at, end_of_line - at);
      while (!source.empty() && source.back() == '\r') source.pop_back();
      source = source.substr(source.rfind('/') + 1);
      const size_t next = text.find("; from ", end_of_line);
      by_file[source] = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = end_of_line;
    }
  }
  return by_file;
}

// A line whose code reads 16 bits of its value, with a value of more.
bool TooWide(const std::vector<CodeLine>& lines) {
  ValueWidths widths;
  return std::ranges::any_of(lines, [&](const CodeLine& line) {
    return widths.Next(line.address, line.value) == 4 && line.value > 0xFFFF;
  });
}

std::string Encode(std::string_view utf8, bool* lossless) {
  return platform::Utf8ToShiftJisString(utf8, lossless);
}

TEST(CheatDatabase, EveryRealFileGivesTheCodesOfItsConversion) {
  const std::map<std::string, std::string> references = ReferenceConversions();
  size_t files = 0, cheats = 0, left_out = 0, codes = 0;
  std::map<std::string, size_t> reasons;
  for (const auto& entry : fs::recursive_directory_iterator(CHEATS / "raw")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const std::string raw = ReadText(entry.path());
    const std::vector<DatabaseFile> input = {{entry.path().string(), {raw.begin(), raw.end()}}};
    EXPECT_NE(DetectDatabaseFormat(input[0].bytes), DatabaseFormat::kUnknown);
    const base::Result<ImportedList> imported = ImportCodeList(input, {}, Encode);
    ASSERT_TRUE(imported) << imported.Failure().Message();
    cheats += imported->result.cheats_read;
    left_out += imported->result.cheats_left_out;
    codes += imported->codes;
    for (const ImportNote& note : imported->result.notes) {
      if (note.kind == NoteKind::kLeftOut) ++reasons[note.reason.substr(0, note.reason.find(" ("))];
    }

    const auto reference = references.find(name);
    ASSERT_NE(reference, references.end()) << "no conversion names this file";
    const std::vector<test::WalkedGame> mine = Compiled(imported->text, "imported");
    const std::vector<FlatCheat> got = Flatten(mine);
    const std::vector<FlatCheat> want = Flatten(Compiled(reference->second, "conversion"));
    // The conversion keeps codes whose values the cartridge would cut to 16
    // bits; the import leaves those out and says so. Every other cheat is
    // there, in order, with the same codes.
    const size_t too_wide = std::ranges::count_if(imported->result.notes, [](const ImportNote& note) {
      return note.kind == NoteKind::kLeftOut && note.reason.starts_with(VALUE_TOO_WIDE);
    });
    ASSERT_EQ(got.size() + too_wide, want.size());
    size_t skipped = 0;
    for (size_t k = 0, w = 0; k < got.size(); ++k, ++w) {
      while (w < want.size() && got[k].lines != want[w].lines && skipped < too_wide) {
        EXPECT_TRUE(TooWide(want[w].lines)) << "conversion cheat " << w << " is missing";
        ++w;
        ++skipped;
      }
      ASSERT_LT(w, want.size()) << "cheat " << k;
      EXPECT_EQ(got[k].lines, want[w].lines) << "cheat " << k;
      if (got[k].on && want[w].on) {
        EXPECT_EQ(*got[k].on, *want[w].on) << "cheat " << k;
      }
    }
    for (const test::WalkedGame& game : mine) EXPECT_EQ(game.master, mine.front().master);

    // Compiled, decompiled and compiled again: the same codes.
    CompileOptions options;
    options.limit_check = false;
    const CompileResult compiled = CompileCodeList(Bytes(imported->text), options);
    const DecompileResult text = DecompileCodeData(compiled.code_data);
    ASSERT_TRUE(text.Ok());
    const std::vector<FlatCheat> again =
        Flatten(Compiled(std::string(text.text.begin(), text.text.end()), "decompiled"));
    ASSERT_EQ(again.size(), got.size());
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(again[k].lines, got[k].lines) << "decompiled cheat " << k;
  }
  EXPECT_EQ(files, 36u);
  std::string tally;
  for (const auto& [reason, count] : reasons) tally += "\n  " + std::to_string(count) + " " + reason;
  std::cout << files << " files: " << cheats << " cheats, " << cheats - left_out << " converted (" << codes
            << " named codes), " << left_out << " left out:" << tally << "\n";
}

} // namespace
} // namespace cheatsmith
