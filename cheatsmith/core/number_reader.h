#pragma once

// The number reader of the code list syntax.
//
// Reads a 32-bit value from `text` starting at `position`. The text ends at
// its first NUL or at the end of the span. "#" switches to decimal, "$" to
// hexadecimal; the letters a-f/A-F always count 10 to 15, in either mode.
// Values wrap at 32 bits (`wrapped` says so). The reader stops at:
//   - the end of the text (nothing consumed);
//   - any other byte below 0x30, a byte 0x3A-0x40 or 0x60 (that byte is
//     consumed);
//   - any other byte (G-Z, g-z, 0x5B-0x5F, 0x7B and above; left unread).

#include <cstddef>
#include <cstdint>
#include <span>

namespace cheatsmith {

enum class NumberMode { kHexadecimal, kDecimal };

struct NumberRead {
  uint32_t value = 0;
  size_t next = 0;      // text position after what the reader consumed
  bool digits = false;  // at least one digit or letter a-f was read
  bool wrapped = false; // the digits held more than 32 bits: only the last 32 are kept
};

NumberRead ReadNumber(std::span<const uint8_t> text, size_t position, NumberMode mode);

} // namespace cheatsmith
