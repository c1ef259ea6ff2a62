/*
 * Passes text and pictures between the program and the desktop's clipboard through Qt. Each
 * function first makes sure that the application object and its clipboard exist, then works on the
 * Clipboard mode, which on X11 is separate from the mouse selection.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/shift_jis.h"

namespace platform {

bool SetClipboardShiftJis(std::span<const uint8_t> text) {
  if (QGuiApplication::instance() == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // The text is cut at its zero byte before the conversion, so leftovers behind the terminator in
  // a fixed-size buffer are not converted or offered.
  clipboard->setText(QString::fromStdString(ShiftJisToUtf8(UpToTerminator(text))), QClipboard::Clipboard);
  return true;
}

std::string ClipboardTextUtf8() {
  if (QGuiApplication::instance() == nullptr) return {};
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return {};
  return clipboard->text(QClipboard::Clipboard).toStdString();
}

bool SetClipboardImage(const QImage& image) {
  if (QGuiApplication::instance() == nullptr || image.isNull()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setImage(image, QClipboard::Clipboard);
  return true;
}

QImage ClipboardImage() {
  if (QGuiApplication::instance() == nullptr) return {};
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return {};
  return clipboard->image(QClipboard::Clipboard);
}

} // namespace platform
