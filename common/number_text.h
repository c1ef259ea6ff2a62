#pragma once

// Numbers and strings appended to a text under construction.
//
// Each routine appends to `out`, so successive calls build one text; the
// text's bytes are the system's (ASCII or Shift-JIS), no terminator is kept
// inside. Digits are upper case, from "0123456789ABCDEF".

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The `digit_count` lowest hexadecimal digits of `value`, most significant
// first: FormatHex(0x1AC00, 6) appends "01AC00", FormatHex(0x1AC00, 2)
// appends "00". Counts outside 1..8 are taken as the nearest of them.
void FormatHex(uint32_t value, int digit_count, std::string& out);

// Leading zeros of FormatDecimal.
inline constexpr unsigned DECIMAL_BLANK_ZEROS = 1; // a blank for each leading zero
inline constexpr unsigned DECIMAL_NO_ZEROS = 2;    // leading zeros omitted (wins over 1)

// `value` in a field of `digit_count` digits (2 to 10). Mode 0 writes
// leading zeros as '0', DECIMAL_BLANK_ZEROS as blanks, DECIMAL_NO_ZEROS
// omits them. The units digit is always written, so 0 gives "0" even with
// DECIMAL_NO_ZEROS. A value too wide for its field is written whole (the
// field grows) rather than cut; counts outside 2..10 are taken as the
// nearest of them.
void FormatDecimal(uint32_t value, int digit_count, unsigned mode, std::string& out);

// Appends `source` up to (not including) its first zero byte.
void CopyString(std::string_view source, std::string& out);

} // namespace common
