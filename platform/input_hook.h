#pragma once

// Sees a widget's keys and mouse buttons before the widget does, with keys
// as one-byte key codes: letters 'A'..'Z' (0x41..), digits '0'..'9' (0x30..), Delete 0x2E,
// Esc 0x1B, Enter 0x0D, Space 0x20, Back 0x08, Tab 0x09, arrows 0x25..0x28.

#include <cstdint>
#include <functional>

#include <QPoint>

class QWidget;

namespace platform {

// Key codes, one byte each, as the windows receive them.
namespace key {
inline constexpr uint8_t BACKSPACE = 0x08;
inline constexpr uint8_t TAB = 0x09;
inline constexpr uint8_t ENTER = 0x0D;
inline constexpr uint8_t ESCAPE = 0x1B;
inline constexpr uint8_t SPACE = 0x20;
inline constexpr uint8_t PAGE_UP = 0x21;
inline constexpr uint8_t PAGE_DOWN = 0x22;
inline constexpr uint8_t END = 0x23;
inline constexpr uint8_t HOME = 0x24;
inline constexpr uint8_t LEFT = 0x25;
inline constexpr uint8_t UP = 0x26;
inline constexpr uint8_t RIGHT = 0x27;
inline constexpr uint8_t DOWN = 0x28;
inline constexpr uint8_t INSERT = 0x2D;
inline constexpr uint8_t DELETE = 0x2E;
} // namespace key

enum class InputKind { KeyDown, LeftButtonDown, LeftDoubleClick, RightButtonDown };

struct InputEvent {
  InputKind kind = InputKind::KeyDown;
  uint8_t virtual_key = 0; // KeyDown: the key's code; 0 for keys without one
  QPoint position;         // mouse events: in the widget's coordinates
};

// `handler` returns true when it has taken the input and the widget must
// not see it, false to let the widget handle it as usual afterwards. For a
// scrolling view (a list), its viewport's mouse input is included. The
// hook goes away with the widget.
void InstallInputHook(QWidget* widget, std::function<bool(const InputEvent&)> handler);

// The key code of a Qt key (Qt::Key), or 0.
uint8_t VirtualKeyFromQt(int qt_key);

} // namespace platform
