/*
 * Turns cheat database files into one code list, and reads titles and serials for a search.
 * ImportCodeList takes each file through format detection, the matching reader and Fit, gathers
 * games, counts and notes in one result, and only then has the list written from all the games
 * together. One file of unknown format fails the whole import. Notes pile up along the way, and
 * ImportSummary turns them into text, both for callers and for the error when nothing converts.
 * The search side uses only ReadDatabaseHeader and MatchesSearch.
 */
#include "cheatsmith/core/cheat_import.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cheatsmith/core/cheat_lines.h"
#include "cheatsmith/core/cheat_text.h"
#include "cheatsmith/core/libretro_cheats.h"
#include "cheatsmith/core/value_width.h"

namespace cheatsmith {
namespace {

// --find reads no further into a file than this.
constexpr size_t HEADER_BYTES = 4096;

// A view of the same memory, not a copy: it must not outlive `bytes`.
std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "(M)" counts only at the start of the name, the other phrases anywhere in it.
bool IsMasterName(std::string_view name) {
  return StartsWithNoCase(name, "(M)") || ContainsNoCase(name, "master code") ||
         ContainsNoCase(name, "mastercode") || ContainsNoCase(name, "enable code") ||
         ContainsNoCase(name, "enabler") || ContainsNoCase(name, "must be on");
}

// Why the cartridge cannot carry a cheat's lines, or empty.
std::string CannotCarry(const ImportedCheat& cheat) {
  if (cheat.lines.size() > MAX_LINES_PER_CODE) {
    return "more than " + std::to_string(MAX_LINES_PER_CODE) + " code lines (" +
           std::to_string(cheat.lines.size()) + ")";
  }
  // One ValueWidths follows the cheat's lines in order, and each cheat starts with a fresh one.
  // Where Next answers 4, a value such as 0x12345 does not fit and the whole cheat is refused;
  // with another answer it passes.
  ValueWidths widths;
  for (const CodeLine& line : cheat.lines) {
    if (widths.Next(line.address, line.value) == 4 && line.value > 0xFFFF) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%08X %08X", line.address, line.value);
      return std::string(VALUE_TOO_WIDE) + " (" + shown + ")";
    }
  }
  return {};
}

void Fit(ImportedGame& game, ImportResult& result) {
  // The codes of one database cheat (its option choices) share its line:
  // the cheat is left out when none of them is kept.
  std::set<uint32_t> removed, kept;
  // Each refused choice gets its own note, even when another choice of the same cheat is kept.
  std::erase_if(game.cheats, [&](const ImportedCheat& cheat) {
    std::string reason = CannotCarry(cheat);
    if (reason.empty()) {
      kept.insert(cheat.line);
      return false;
    }
    removed.insert(cheat.line);
    result.notes.push_back({NoteKind::kLeftOut, {}, cheat.name, cheat.line, std::move(reason)});
    return true;
  });
  for (uint32_t line : removed) result.cheats_left_out += kept.contains(line) ? 0 : 1;
  // Tested after the removal, so "first" means the first cheat that was kept.
  if (game.cheats.empty() || !IsMasterName(game.cheats.front().name)) return;
  const ImportedCheat& first = game.cheats.front();
  // CannotCarry lets wide values through on lines that are not read as 16 bits, so the master code
  // needs this stricter test on all its lines.
  const bool fits =
      std::ranges::all_of(first.lines, [](const CodeLine& line) { return line.value <= 0xFFFF; });
  if (!fits) {
    result.notes.push_back({NoteKind::kNote,
                            {},
                            first.name,
                            first.line,
                            "a value over 16 bits: kept as a named code, not as the master code"});
    return;
  }
  // `first` refers into game.cheats, so its name and lines are copied before the erase makes it
  // invalid.
  game.master_name = first.name;
  game.master = first.lines;
  game.cheats.erase(game.cheats.begin());
}

std::string NoteText(const ImportNote& note) {
  std::string text;
  if (!note.source.empty()) text += note.source + ": ";
  if (!note.cheat.empty()) text += "\"" + note.cheat + "\" ";
  if (note.line) text += "line " + std::to_string(note.line) + ": ";
  return text + note.reason;
}

} // namespace

DatabaseFormat DetectDatabaseFormat(std::span<const uint8_t> bytes) {
  if (std::ranges::find(bytes, uint8_t{0}) != bytes.end()) return DatabaseFormat::kUnknown;
  const std::string_view text = Text(bytes);
  // The libretro test goes first, so a text that would pass both tests is read as libretro.
  if (LooksLikeLibretroCheats(text)) return DatabaseFormat::kLibretro;
  if (LooksLikeDuckStationCheats(text)) return DatabaseFormat::kDuckStation;
  return DatabaseFormat::kUnknown;
}

base::Result<ImportedList> ImportCodeList(std::span<const DatabaseFile> files, const ImportOptions& options,
                                          const ShiftJisEncoder& encode) {
  ImportedList list;
  for (const DatabaseFile& file : files) {
    ImportResult one;
    switch (DetectDatabaseFormat(file.bytes)) {
    case DatabaseFormat::kLibretro:
      one = ReadLibretroCheats(Text(file.bytes), file.path);
      break;
    case DatabaseFormat::kDuckStation:
      one = ReadDuckStationCheats(Text(file.bytes), file.path, options);
      break;
    case DatabaseFormat::kUnknown:
      return base::Error(base::ErrorCode::BadFormat,
                         BaseName(file.path) +
                             ": not a cheat database (neither a libretro .cht with \"cheats = N\" and "
                             "\"cheatN_...\" keys nor a DuckStation one with \"[name]\" sections)");
    }
    // Fit adds to the notes and the left-out count of `one` but leaves its `games` vector alone,
    // so this loop stays valid.
    for (ImportedGame& game : one.games) Fit(game, one);
    if (files.size() > 1) {
      // Done after Fit, so that its notes get the file name as well. With a single file the source
      // is not filled in here.
      for (ImportNote& note : one.notes) note.source = BaseName(file.path);
    }
    list.result.cheats_read += one.cheats_read;
    list.result.cheats_left_out += one.cheats_left_out;
    std::ranges::move(one.games, std::back_inserter(list.result.games));
    std::ranges::move(one.notes, std::back_inserter(list.result.notes));
  }
  WrittenList written = WriteCodeList(list.result.games, encode);
  std::ranges::move(written.notes, std::back_inserter(list.result.notes));
  list.codes = written.codes;
  // `codes` counts named codes only. A database whose one cheat became the master code has 0 of
  // them, yet its list is still worth returning.
  const bool any_master =
      std::ranges::any_of(list.result.games, [](const ImportedGame& game) { return !game.master.empty(); });
  if (written.codes == 0 && !any_master) {
    return base::Error(base::ErrorCode::NotFound, "nothing converted: " + ImportSummary(list.result, 20));
  }
  list.text = std::move(written.text);
  return list;
}

std::string ImportSummary(const ImportResult& result, size_t max_notes) {
  std::string text =
      std::to_string(result.cheats_read) + (result.cheats_read == 1 ? " cheat, " : " cheats, ") +
      (result.cheats_left_out == 0 ? "none" : std::to_string(result.cheats_left_out)) + " left out";
  // Left-out notes first, in file order, then the others.
  std::vector<const ImportNote*> notes;
  // The pointers lead into `result.notes`, which stays unchanged while they are used.
  for (const ImportNote& note : result.notes)
    if (note.kind == NoteKind::kLeftOut) notes.push_back(&note);
  const size_t left_out_notes = notes.size();
  for (const ImportNote& note : result.notes)
    if (note.kind == NoteKind::kNote) notes.push_back(&note);
  // With 25 notes and a limit of 20, 20 are listed and the last line speaks of 5 more. A limit of
  // 0 leaves just the counts and that last line.
  const size_t shown = std::min(notes.size(), max_notes);
  for (size_t k = 0; k < shown; ++k) {
    // A lone left-out note follows the counts on the same line; a lone note of the other kind
    // still gets its own line.
    const bool single = notes.size() == 1 && left_out_notes == 1;
    text += single ? ": " : k < left_out_notes ? "\n  left out: " : "\n  note: ";
    text += NoteText(*notes[k]);
  }
  if (shown < notes.size()) text += "\n  ... and " + std::to_string(notes.size() - shown) + " more notes";
  return text;
}

DatabaseHeader ReadDatabaseHeader(std::span<const uint8_t> bytes, std::string_view path) {
  DatabaseHeader header;
  // The format is judged on these bytes alone, so a NUL further on goes unseen here, while
  // ImportCodeList checks the whole file.
  const std::span<const uint8_t> head = bytes.first(std::min(bytes.size(), HEADER_BYTES));
  header.format = DetectDatabaseFormat(head);
  if (header.format == DatabaseFormat::kUnknown) return header;
  header.title = TitleFromFileName(path);
  if (header.format == DatabaseFormat::kDuckStation) {
    header.serial = SerialFromFileName(path);
    CheatLines lines(Text(head));
    std::string_view line;
    // The file name's title stands unless a title line comes before the first real content. Blank
    // lines and those starting with ';' or '#' are passed over, and any other line ends the
    // search. A title line with an empty title ends it too, and changes nothing.
    while (lines.Next(line)) {
      if (std::optional<std::string> title = TitleFromChtdbLine(line)) {
        if (!title->empty()) header.title = *title;
        break;
      }
      if (!TrimBlanks(line).empty() && !TrimBlanks(line).starts_with(';') &&
          !TrimBlanks(line).starts_with('#'))
        break;
    }
  }
  return header;
}

bool MatchesSearch(const DatabaseHeader& header, std::string_view path, std::string_view search) {
  // With an unknown format the title and serial are empty, so a non-empty search can then match
  // only the file name. Folder names do not count.
  return ContainsNoCase(header.title, search) || ContainsNoCase(header.serial, search) ||
         ContainsNoCase(BaseName(path), search);
}

} // namespace cheatsmith
