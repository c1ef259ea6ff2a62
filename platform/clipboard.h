#pragma once

// The system clipboard, for text and pictures.

#include <cstdint>
#include <span>
#include <string>

class QImage;

namespace platform {

// Offers Shift-JIS text (up to its first zero byte) to other programs as
// Unicode text; line ends are kept as they are. False when there is no
// clipboard to write to (the clipboard is then unchanged). UI thread.
bool SetClipboardShiftJis(std::span<const uint8_t> text);
// The clipboard's text as UTF-8; empty when it holds none.
std::string ClipboardTextUtf8();

// Offers a picture to other programs. False when there is no clipboard to
// write to or the picture is empty (the clipboard is then unchanged). UI
// thread.
bool SetClipboardImage(const QImage& image);
// The clipboard's picture; a null image when it holds none.
QImage ClipboardImage();

} // namespace platform
