#pragma once

// Importing cheat databases into a code list: the format of each file is
// told by its content (libretro_cheats.h, duckstation_cheats.h), the games
// are fitted to what the cartridge carries, and the code list writer
// (code_list_writer.h) writes them as one list, a game per file.
//
// Fitting: a code of more than MAX_LINES_PER_CODE lines is left out, and so
// is one with a value over 16 bits on a line whose code reads 16 of them
// (value_width.h: the rest would be lost, in the cartridge and in the
// decompiled text); a
// first cheat named as a master or enable code ("(M) ...", "Master code",
// "Enable Code (Must Be On)", ...) becomes the game's master code lines,
// unless a value of it passes 16 bits (master code lines keep 16).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cheatsmith/core/code_list_writer.h"
#include "cheatsmith/core/duckstation_cheats.h"
#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith {

// How the left-out note for a value the code cannot carry begins.
inline constexpr std::string_view VALUE_TOO_WIDE = "a value over 16 bits where the code reads 16";

enum class DatabaseFormat { kUnknown, kLibretro, kDuckStation };

// Binary bytes (a NUL among them) are no database.
DatabaseFormat DetectDatabaseFormat(std::span<const uint8_t> bytes);

struct DatabaseFile {
  std::string path; // gives the title and serial when the content names none
  std::vector<uint8_t> bytes;
};

struct ImportedList {
  std::string text; // the code list, Shift-JIS
  ImportResult result;
  size_t codes = 0; // named codes in the list
};

// Fails (BadFormat) when a file is no database, and (NotFound) when no
// cheat of any file converts; the message then holds the summary.
base::Result<ImportedList> ImportCodeList(std::span<const DatabaseFile> files, const ImportOptions& options,
                                          const ShiftJisEncoder& encode);

// "12 cheats, 1 left out: "Infinite HP" line 3: not an 8-digit address and
// a value", with each further note on a line of its own; at most
// `max_notes` notes are listed, then how many more there are.
std::string ImportSummary(const ImportResult& result, size_t max_notes);

// What --find reads of a database file: its format, title and serial, from
// its first few kilobytes only.
struct DatabaseHeader {
  DatabaseFormat format = DatabaseFormat::kUnknown;
  std::string title;
  std::string serial;
};
DatabaseHeader ReadDatabaseHeader(std::span<const uint8_t> bytes, std::string_view path);

// Whether `search` occurs (ignoring case) in the title, the serial or the
// file name.
bool MatchesSearch(const DatabaseHeader& header, std::string_view path, std::string_view search);

} // namespace cheatsmith
