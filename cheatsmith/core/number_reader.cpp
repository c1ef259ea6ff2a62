/*
 * Folds digits into a 32-bit value one byte at a time, with the radix mode open to change midway,
 * and reports where reading resumes.
 */
#include "cheatsmith/core/number_reader.h"

#include <cstdint>

namespace cheatsmith {

NumberRead ReadNumber(std::span<const uint8_t> text, size_t position, NumberMode mode) {
  NumberRead read;
  auto add = [&read](uint32_t base, uint32_t digit) {
    // Even 0xFFFFFFFF * 16 + 15 fits 64 bits, so the wrap shows before the cast drops the high
    // part.
    const uint64_t next = uint64_t{read.value} * base + digit;
    read.wrapped = read.wrapped || next > UINT32_MAX;
    read.value = static_cast<uint32_t>(next);
    read.digits = true;
  };
  size_t i = position;
  while (i < text.size()) {
    const uint8_t c = text[i];
    if (c == 0) break;
    if (c == '#') {
      mode = NumberMode::kDecimal;
    } else if (c == '$') {
      mode = NumberMode::kHexadecimal;
    } else if (c >= '0' && c <= '9') {
      add(mode == NumberMode::kDecimal ? 10u : 16u, c - '0');
    } else if (c >= 'a' && c <= 'f') {
      // Base 16 applies in decimal mode too: "#1A" gives 1 * 16 + 10 = 26.
      add(16u, c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      add(16u, c - 'A' + 10);
    } else if (c < 0x30 || (c >= 0x3A && c <= 0x40) || c == 0x60) {
      ++i; // the stop byte is consumed
      break;
    } else {
      break;
    }
    ++i;
  }
  read.next = i;
  return read;
}

} // namespace cheatsmith
