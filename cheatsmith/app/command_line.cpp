#include "cheatsmith/app/command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cheatsmith/core/number_reader.h"

namespace cheatsmith {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void TakeWord(Settings& settings, std::string_view word) {
  for (std::string* place : {&settings.input_path, &settings.output_path, &settings.icon_path}) {
    if (place->empty()) {
      *place = word;
      return;
    }
  }
  settings.comment = word;
}

class Reader {
public:
  Reader(std::span<const std::string> words, Settings& settings) : m_words(words), m_settings(settings) {}

  void Run() {
    for (m_index = 0; m_index < m_words.size(); ++m_index) {
      std::string_view word = m_words[m_index];
      // A word may hold a switch and then more: read it piece by piece.
      while (!word.empty()) {
        if (word.front() != '-') {
          TakeWord(m_settings, word);
          break;
        }
        std::optional<std::string_view> rest = Switch(word.substr(1));
        if (!rest) return;
        word = *rest;
      }
    }
  }

private:
  // Applies the switch at the start of `text` (the part after '-'); the rest
  // of the word, or nothing when the reading ends here.
  std::optional<std::string_view> Switch(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char letter = text.front();
    std::string_view rest = text.substr(1);
    switch (letter) {
    case '?':
      m_settings.show_usage = true;
      break;
    case 'h':
    case 'H':
      m_settings.nonheader = true;
      break;
    case 'd':
    case 'D':
      m_settings.discompile = true;
      break;
    case 'r':
    case 'R':
      m_settings.readonly = true;
      break;
    case 'g':
    case 'G':
      m_settings.run_at_once = true;
      break;
    case 'a':
    case 'A':
      m_settings.autosize = true;
      m_settings.block_size = MAX_CHOSEN_BLOCK_SIZE;
      break;
    case 'b':
    case 'B':
      return BlockSize(rest);
    default:
      return std::nullopt;
    }
    return rest;
  }

  // Blanks may stand between -b and its number: on this command line they
  // separate words, so a -b that ends its word takes the next word.
  std::optional<std::string_view> BlockSize(std::string_view rest) {
    if (rest.empty()) {
      if (m_index + 1 >= m_words.size()) return std::nullopt;
      rest = m_words[++m_index];
    }
    const NumberRead number = ReadNumber(Bytes(rest), 0, NumberMode::kDecimal);
    if (number.value < 1 || number.value > MAX_CHOSEN_BLOCK_SIZE) return std::nullopt;
    m_settings.block_size = number.value;
    return rest.substr(number.next);
  }

  std::span<const std::string> m_words;
  Settings& m_settings;
  size_t m_index = 0;
};

} // namespace

Settings ReadCommandLine(std::span<const std::string> words) {
  Settings settings;
  // --help is looked for in every word: a switch the reading stops at
  // before it must not hide it.
  settings.show_help = std::ranges::find(words, std::string_view("--help")) != words.end();
  Reader(words, settings).Run();
  return settings;
}

} // namespace cheatsmith
