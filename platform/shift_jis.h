#pragma once

// Shift-JIS (code page 932) text <-> Unicode (UTF-8).
//
// Text inside the suite's files stays Shift-JIS bytes; only the display
// converts it to Unicode, and only text a user types is converted back.
// No Qt here: cores and command-line tools may use these too.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The whole of `bytes` as UTF-8 (a zero byte becomes U+0000; cut at the
// terminator first where the bytes are a zero-terminated string). A pair
// without a character, or a byte that starts none, shows as one U+FFFD and
// conversion goes on after it, so nothing that follows is lost.
std::string ShiftJisToUtf8(std::span<const uint8_t> bytes);
std::string ShiftJisToUtf8(std::string_view bytes);

// UTF-8 text as Shift-JIS bytes. A character with no Shift-JIS form, and
// malformed UTF-8, becomes '?' (0x3F); `lossless` (when given) then reads
// false.
std::vector<uint8_t> Utf8ToShiftJis(std::string_view text, bool* lossless = nullptr);
std::string Utf8ToShiftJisString(std::string_view text, bool* lossless = nullptr);

// The bytes of a zero-terminated string kept in a fixed field: up to the
// first zero byte, or the whole field when it has none.
std::span<const uint8_t> UpToTerminator(std::span<const uint8_t> field);

} // namespace platform
