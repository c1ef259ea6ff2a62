#include "cheatsmith/core/number_reader.h"

namespace cheatsmith {

NumberRead ReadNumber(std::span<const uint8_t> text, size_t position, NumberMode mode) {
  uint32_t value = 0;
  size_t i = position;
  while (i < text.size()) {
    const uint8_t c = text[i];
    if (c == 0) break;
    if (c == '#') {
      mode = NumberMode::kDecimal;
    } else if (c == '$') {
      mode = NumberMode::kHexadecimal;
    } else if (c >= '0' && c <= '9') {
      value = value * (mode == NumberMode::kDecimal ? 10u : 16u) + (c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16u + (c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16u + (c - 'A' + 10);
    } else if (c < 0x30 || (c >= 0x3A && c <= 0x40) || c == 0x60) {
      ++i; // the stop byte is consumed
      break;
    } else {
      break;
    }
    ++i;
  }
  return {value, i};
}

} // namespace cheatsmith
