/*
 * Turns Qt key presses and mouse button presses into InputEvent values and offers them to a
 * handler before the widget gets them. InstallInputHook puts one filter object on the widget and,
 * for a scroll area, also on its viewport, where the mouse events arrive. What the handler returns
 * becomes the result of the filter, so true keeps the event from the widget.
 */
#include "platform/input_hook.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

namespace platform {
namespace {

class InputHook final : public QObject {
public:
  InputHook(QWidget* widget, std::function<bool(const InputEvent&)> handler)
      : QObject(widget), m_widget(widget), m_handler(std::move(handler)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    InputEvent input;
    switch (event->type()) {
    case QEvent::KeyPress: {
      // Qt passes a key that the viewport ignores on to its parent, the widget. Taking keys only
      // at the widget keeps one press from being reported twice.
      if (watched != m_widget) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      input.kind = InputKind::KeyDown;
      input.virtual_key = VirtualKeyFromQt(key->key());
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const bool dbl = event->type() == QEvent::MouseButtonDblClick;
      if (mouse->button() == Qt::LeftButton) {
        input.kind = dbl ? InputKind::LeftDoubleClick : InputKind::LeftButtonDown;
      } else if (mouse->button() == Qt::RightButton && !dbl) {
        input.kind = InputKind::RightButtonDown;
      } else {
        // Other buttons, and the second press of a right double-click, go to the widget without
        // the handler being asked.
        return false;
      }
      const QPoint local = mouse->position().toPoint();
      auto* from = qobject_cast<QWidget*>(watched);
      // Viewport coordinates start inside the frame and any headers. With the viewport at (1, 20),
      // a click at (5, 5) is reported as (6, 25).
      input.position = from != nullptr && from != m_widget ? from->mapTo(m_widget, local) : local;
      break;
    }
    default:
      return false;
    }
    return m_handler(input);
  }

private:
  QWidget* m_widget;
  std::function<bool(const InputEvent&)> m_handler;
};

struct KeyRow {
  int qt_key;
  uint8_t virtual_key;
};

constexpr KeyRow KEY_ROWS[] = {
    {Qt::Key_Backspace, key::BACKSPACE}, {Qt::Key_Tab, key::TAB},       {Qt::Key_Return, key::ENTER},
    {Qt::Key_Enter, key::ENTER},   {Qt::Key_Escape, key::ESCAPE}, {Qt::Key_Space, key::SPACE},
    {Qt::Key_PageUp, key::PAGE_UP},   {Qt::Key_PageDown, key::PAGE_DOWN}, {Qt::Key_End, key::END},
    {Qt::Key_Home, key::HOME},      {Qt::Key_Left, key::LEFT},     {Qt::Key_Up, key::UP},
    {Qt::Key_Right, key::RIGHT},    {Qt::Key_Down, key::DOWN},     {Qt::Key_Insert, key::INSERT},
    {Qt::Key_Delete, key::DELETE},
};

} // namespace

uint8_t VirtualKeyFromQt(int qt_key) {
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return static_cast<uint8_t>('A' + (qt_key - Qt::Key_A));
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return static_cast<uint8_t>('0' + (qt_key - Qt::Key_0));
  // The function keys run on from 0x70, so F5 gives 0x70 + 4 = 0x74.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12)
    return static_cast<uint8_t>(0x70 + (qt_key - Qt::Key_F1));
  for (const KeyRow& row : KEY_ROWS) {
    if (row.qt_key == qt_key) return row.virtual_key;
  }
  return 0;
}

void InstallInputHook(QWidget* widget, std::function<bool(const InputEvent&)> handler) {
  if (widget == nullptr || !handler) return;
  // The widget is the parent of the hook and deletes it, so m_widget stays valid as long as the
  // hook lives.
  auto* hook = new InputHook(widget, std::move(handler));
  widget->installEventFilter(hook);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(hook);
}

} // namespace platform
