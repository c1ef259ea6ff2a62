#pragma once

// The libretro cheat file (".cht", one game per file): key = value lines,
//
//   cheats = 3
//   cheat0_desc = "Infinite HP"
//   cheat0_code = "80012345+0063+80012347 0063"
//   cheat0_enable = false
//
// Values may be quoted (a quote that does not close ends with its line). The
// codes of a cheat are words joined by '+' (or blanks, or ':'), taken in
// pairs: an address of 8 hexadecimal digits and a value of 1 to 8, where
// '?' digits (meant to be typed in by the user) are taken as 0 with a note.
// Cheats come in the order of their numbers; the game's title is the file
// name without its bracketed tags.
//
// Left out, with a note naming the cheat and its line: no code, an odd
// number of words, encrypted codes ('$' words), words that are not an
// 8-digit address and a value, a cheat whose number is used again (the later
// one wins, as in the emulator). Said in a note: numbers that skip,
// a count that does not match, keys given twice.

#include <string_view>

#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith {

// True when `text` reads as a libretro cheat file: the first line that is
// not blank or a comment is "cheats = N" or a "cheatN_..." key.
bool LooksLikeLibretroCheats(std::string_view text);

// `file_name` gives the title. The result holds one game (with no cheats
// when none converts).
ImportResult ReadLibretroCheats(std::string_view text, std::string_view file_name);

} // namespace cheatsmith
