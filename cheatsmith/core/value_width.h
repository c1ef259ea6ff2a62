#pragma once

// How many bits of a code line's value the cartridge reads, and so how many
// digits the decompiler writes: the code type is the address's top four
// bits, the subtype the next four. Within one code, a first line of type 0xA
// makes every value 32 bits wide; a line with the address 0xFFFFFFFF makes
// the lines after it 16 bits wide when bit 0 of its value is set, and lets
// the type decide again when it is clear.

#include <cstdint>

namespace cheatsmith {

// 8 (32 bits) or 4 (16 bits).
inline int ValueDigits(uint32_t address, bool wide, bool narrow) {
  if (wide) return 8;
  if (narrow) return 4;
  const unsigned type = address >> 28;
  const unsigned subtype = (address >> 24) & 15;
  if ((type == 5 || type == 6) && (subtype == 2 || subtype == 0xA)) return 8;
  if (type == 7 || type == 9 || type == 0xB) return 8;
  return 4;
}

// The widths of one code's lines, in order.
class ValueWidths {
public:
  int Next(uint32_t address, uint32_t value) {
    if (m_first && (address >> 28) == 0xA) m_wide = true;
    m_first = false;
    if (address == 0xFFFFFFFF) m_narrow = (value & 1) != 0;
    return ValueDigits(address, m_wide, m_narrow);
  }

private:
  bool m_first = true;
  bool m_wide = false;
  bool m_narrow = false;
};

} // namespace cheatsmith
