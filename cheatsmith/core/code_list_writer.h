#pragma once

// Writes imported games as a code list, the text the code list compiler
// reads: per game its title, the "master code" heading and lines, then each
// named code (" .off" when it starts off) with its lines, and ".end".
//
// The cartridge keeps a count byte per game and per code: a game of more
// than MAX_CODES_PER_GAME codes is written as parts ("Title (part 2)"), each
// with the game's master code lines. Names and titles become Shift-JIS
// through the caller's encoder; where it finds no form, letters with marks
// are reduced to plain letters, and what still has none shows as '?' with a
// note. Names are cut to MAX_NAME_BYTES (with a note), and a name that the
// compiler would take for the "master code" heading gets "(M) " before it.
// Lines end with CR LF, numbers are upper-case hexadecimal: 8 digits for an
// address, 4 for a value that fits in 16 bits, else 8.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith {

inline constexpr size_t MAX_CODES_PER_GAME = 255;
inline constexpr size_t MAX_LINES_PER_CODE = 255;
inline constexpr size_t MAX_NAME_BYTES = 240;

// UTF-8 in, Shift-JIS out; `lossless` reads false when a character had no
// form (it is then written as '?').
using ShiftJisEncoder = std::function<std::string(std::string_view utf8, bool* lossless)>;

struct WrittenList {
  std::string text;
  std::vector<ImportNote> notes;
  size_t codes = 0; // named codes written
};

WrittenList WriteCodeList(const std::vector<ImportedGame>& games, const ShiftJisEncoder& encode);

} // namespace cheatsmith
