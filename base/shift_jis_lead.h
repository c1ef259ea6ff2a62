#pragma once

// The lead-byte rule of Shift-JIS as code page 932 has it: a byte from 0x81
// to 0x9F or from 0xE0 to 0xFC starts a two-byte character; every other
// byte stands alone. 0x80, 0xA0 and 0xFD-0xFF start nothing (the code page
// defines no character for them), so a text that holds them is cut and
// copied one byte at a time there.

#include <cstdint>

namespace base {

constexpr bool IsShiftJisLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

} // namespace base
