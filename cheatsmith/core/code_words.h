#pragma once

// The words of a cheat's codes, as both databases write them, read as code
// lines: pairs of an address of exactly 8 hexadecimal digits and a value of
// 1 to 8, where the value's '?' digits are left for the caller to fill.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith {

struct WildCodeLine {
  CodeLine line;
  uint32_t wildcards = 0; // all bits of each '?' digit of the value
};

struct CodeWords {
  std::vector<WildCodeLine> lines;
  std::string failure; // why the words are no codes; empty when they are

  bool Ok() const { return failure.empty(); }
  bool HasWildcards() const;
};

CodeWords ReadCodeWords(std::span<const std::string_view> words);

} // namespace cheatsmith
