#include "cheatsmith/app/command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cheatsmith/core/number_reader.h"

namespace cheatsmith {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// An import fills the input path itself (with the code list it writes), so
// the free words then start at the output path.
void TakeWord(Settings& settings, std::string_view word) {
  std::string* places[] = {&settings.input_path, &settings.output_path, &settings.icon_path};
  const std::span<std::string*> open =
      settings.import_paths.empty() ? std::span(places) : std::span(places).subspan(1);
  for (std::string* place : open) {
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

  // The free words, in order; placed once the whole line is read, since
  // --import (anywhere) changes where they go.
  std::vector<std::string_view> Run() {
    for (m_index = 0; m_index < m_words.size(); ++m_index) {
      std::string_view word = m_words[m_index];
      if (word.starts_with("--") && word != "--help") {
        if (!LongSwitch(word.substr(2))) return m_free;
        continue;
      }
      // A word may hold a switch and then more: read it piece by piece.
      while (!word.empty()) {
        if (word.front() != '-') {
          m_free.push_back(word);
          break;
        }
        std::optional<std::string_view> rest = Switch(word.substr(1));
        if (!rest) return m_free;
        word = *rest;
      }
    }
    return m_free;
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
    case 'o':
    case 'O': {
      std::optional<std::string_view> path = Argument(rest);
      if (!path) return std::nullopt;
      m_settings.import_list_path = *path;
      return std::string_view();
    }
    default:
      return std::nullopt;
    }
    return rest;
  }

  // --import PATH, --option VALUE, --find TEXT; false for any other word,
  // which ends the reading like an unknown switch.
  bool LongSwitch(std::string_view name) {
    std::vector<std::string>* list = name == "import"   ? &m_settings.import_paths
                                     : name == "option" ? &m_settings.import_options
                                                        : nullptr;
    if (!list && name != "find") return false;
    std::optional<std::string_view> value = Argument({});
    if (!value) return false;
    if (list) {
      list->emplace_back(*value);
    } else {
      m_settings.find = true;
      m_settings.find_text = *value;
    }
    return true;
  }

  // The rest of the word, or the next word when the rest is empty.
  std::optional<std::string_view> Argument(std::string_view rest) {
    if (!rest.empty()) return rest;
    if (m_index + 1 >= m_words.size()) return std::nullopt;
    return std::string_view(m_words[++m_index]);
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
  std::vector<std::string_view> m_free;
};

} // namespace

Settings ReadCommandLine(std::span<const std::string> words) {
  Settings settings;
  // --help is looked for in every word: a switch the reading stops at
  // before it must not hide it.
  settings.show_help = std::ranges::find(words, std::string_view("--help")) != words.end();
  for (std::string_view word : Reader(words, settings).Run()) TakeWord(settings, word);
  return settings;
}

} // namespace cheatsmith
