#pragma once

// Shift-JIS (code page 932) bytes as UTF-8, for listings on a terminal and
// in JSON. The bytes on the card stay as they are; only what is printed is
// converted.

#include <string>
#include <string_view>

namespace cartctl {

// Every byte sequence that is not Shift-JIS becomes U+FFFD, so the result is
// always valid UTF-8.
std::string ShiftJisToUtf8(std::string_view sjis);

} // namespace cartctl
