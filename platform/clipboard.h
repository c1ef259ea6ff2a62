#pragma once

// The system clipboard, for text.

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Offers Shift-JIS text (up to its first zero byte) to other programs as
// Unicode text; line ends are kept as they are. False when there is no
// clipboard to write to (the clipboard is then unchanged). UI thread.
bool SetClipboardShiftJis(std::span<const uint8_t> text);
// The clipboard's text as UTF-8; empty when it holds none.
std::string ClipboardTextUtf8();

} // namespace platform
