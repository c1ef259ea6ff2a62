#pragma once

// Text helpers shared by the cheat database readers: names as UTF-8, the
// title taken from a file name, and the hexadecimal words of a code line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cheatsmith {

// `bytes` as clean UTF-8: valid UTF-8 is kept, any other byte is read as
// Windows-1252 (older database files are in it); text that was UTF-8 read as
// Latin-1 and encoded again ("Ã¼" for "ü") is repaired; control characters
// become blanks, runs of blanks one blank, and blanks at both ends go.
std::string CleanName(std::string_view bytes);

// Each character of UTF-8 `text` that is a Latin letter with a mark, a
// ligature or typographic punctuation becomes its plain form ("é" "e",
// "ß" "ss", "’" "'", "…" "..."); everything else is kept.
std::string PlainLetters(std::string_view text);

// The file name without its folder, extension and bracketed tags ("(USA)",
// "[!]"); the whole stem when nothing else is left.
std::string TitleFromFileName(std::string_view path);

// One hexadecimal word of a code line: its value, and a mask with all bits
// of each '?' digit set. Nothing for an empty word, one longer than 8
// digits, or one with any other character.
struct HexWord {
  uint32_t value = 0;
  uint32_t wildcards = 0;
  size_t digits = 0;
};
std::optional<HexWord> ReadHexWord(std::string_view word, bool allow_wildcards);

// `number` spread over the '?' digits of `wildcards`, lowest digit first.
// Nothing when it does not fit in them.
std::optional<uint32_t> FillWildcards(uint32_t wildcards, uint32_t number);

// A number as an option gives it: decimal, or hexadecimal after "0x".
std::optional<uint32_t> ReadOptionNumber(std::string_view text);

// Splits at any of `separators`, dropping empty pieces.
std::vector<std::string_view> SplitWords(std::string_view text, std::string_view separators);

std::string_view TrimBlanks(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool ContainsNoCase(std::string_view text, std::string_view part);

} // namespace cheatsmith
