#include "wordpeek/core/game_text.h"

#include "wordpeek/core/character_sets.h"

namespace wordpeek {

std::string DecodeGameText(std::span<const uint8_t> data, size_t offset) {
  std::string text;
  CharacterSet set = CharacterSet::First;
  for (size_t i = offset; i < data.size() && data[i] != 0; ++i) {
    uint8_t byte = data[i];
    if (byte == SECOND_SET_BYTE) {
      set = CharacterSet::Second;
    } else if (byte < FIRST_CHARACTER_BYTE) {
      set = CharacterSet::First;
    } else {
      uint16_t code = CharacterCode(set, byte);
      text.push_back(static_cast<char>(code >> 8));
      text.push_back(static_cast<char>(code & 0xFF));
    }
  }
  return text;
}

} // namespace wordpeek
