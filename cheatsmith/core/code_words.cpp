/*
 * Pairs a cheat's words into code lines, or gives one reason why that cannot be done.
 * ReadCodeWords first checks the whole list for emptiness, encrypted words and an odd count, and
 * only then reads the pairs. An empty failure text is what marks success.
 */
#include "cheatsmith/core/code_words.h"

#include <algorithm>

#include "cheatsmith/core/cheat_text.h"

namespace cheatsmith {
namespace {

// Words longer than this are shown cut in a note.
constexpr size_t SHOWN_WORD = 16;

std::string Shown(std::string_view word) {
  return word.size() <= SHOWN_WORD ? std::string(word) : std::string(word.substr(0, SHOWN_WORD)) + "...";
}

} // namespace

bool CodeWords::HasWildcards() const {
  return std::ranges::any_of(lines, [](const WildCodeLine& line) { return line.wildcards != 0; });
}

CodeWords ReadCodeWords(std::span<const std::string_view> words) {
  CodeWords result;
  if (words.empty()) {
    result.failure = "no code";
    return result;
  }
  // Comes before the count check, so that an encrypted code is named as such even when its words
  // are odd in number.
  for (std::string_view word : words) {
    if (word.starts_with('$')) {
      result.failure = "an encrypted code (" + Shown(word) + ")";
      return result;
    }
  }
  if (words.size() % 2 != 0) {
    result.failure = "an odd number of words (" + std::to_string(words.size()) + ")";
    return result;
  }
  for (size_t k = 0; k < words.size(); k += 2) {
    const std::optional<HexWord> address = ReadHexWord(words[k], false);
    const std::optional<HexWord> value = ReadHexWord(words[k + 1], true);
    if (!address || address->digits != 8 || !value) {
      result.failure =
          "not an 8-digit address and a value (" + Shown(words[k]) + " " + Shown(words[k + 1]) + ")";
      // Drops the pairs already read, so a failed result holds no lines.
      result.lines.clear();
      return result;
    }
    result.lines.push_back({{address->value, value->value}, value->wildcards});
  }
  return result;
}

} // namespace cheatsmith
