#pragma once

// The DuckStation cheat database file ("SERIAL.cht", one game per file):
//
//   ; CHTDB: ... [Game title]
//   [Infinite HP]
//   Type = Gameshark
//   Activation = EndFrame
//   8009C6E4 03E7
//   [Level select]
//   Option = Stage 1:0
//   Option = Stage 2:1
//   800A1234 000?
//
// A "[name]" line opens a cheat; "Key = value" lines describe it, and code
// lines (an address and a value, '?' digits filled from the chosen option)
// follow. Keys read: Type (only GameShark codes are cartridge codes),
// Ignore (true: the code starts off), Option = choice:number (each choice
// becomes a code of its own, "Name (choice)", the first on and the rest off,
// at most MAX_OPTION_CHOICES), OptionRange = low:high (the low end, unless
// the import options give a number for it). Other keys are passed over.
// The title is the CHTDB comment's bracketed text (the text after "CHTDB:"
// when it has none), else the file name; the serial is the file name when
// it reads as one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith {

inline constexpr size_t MAX_OPTION_CHOICES = 100;

struct ImportOptions {
  // The number for an OptionRange: by cheat name (as the database spells
  // it), then the one for every cheat, then the range's low end.
  std::vector<std::pair<std::string, uint32_t>> named_numbers;
  std::optional<uint32_t> number;
};

// True when the first line that is not blank is a "[name]" line or a
// comment holding "CHTDB", or when a "[name]" line comes before any line
// that is neither blank nor a comment.
bool LooksLikeDuckStationCheats(std::string_view text);

ImportResult ReadDuckStationCheats(std::string_view text, std::string_view file_name,
                                   const ImportOptions& options);

// The serial a file name spells ("SLUS-01011.cht": "SLUS-01011"), or empty.
std::string SerialFromFileName(std::string_view path);

// The title of a "; CHTDB:" comment line, or nothing when the line is none.
std::optional<std::string> TitleFromChtdbLine(std::string_view line);

} // namespace cheatsmith
