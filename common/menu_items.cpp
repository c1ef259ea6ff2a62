/*
 * Finds menu entries by command id or submenu index and translates between state words and the
 * enabled and checked properties of a QAction. Toggling reads the state, flips one bit and writes
 * it back.
 */
#include "common/menu_items.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "platform/menu_commands.h"

namespace common {

QMenu* ShowPopupMenuAtCursor(QWidget* owner, QWidget* menu, int submenu_index) {
  // qobject_cast gives null for a QMenuBar passed with -1, so that call shows nothing.
  QMenu* popup = submenu_index == -1 ? qobject_cast<QMenu*>(menu) : platform::SubmenuAt(menu, submenu_index);
  if (popup == nullptr) return nullptr;
  (void)owner; // the items' commands already reach the owner's handler
  popup->popup(QCursor::pos());
  return popup;
}

bool SetMenuItemState(QWidget* menu, unsigned id, uint32_t state) {
  QAction* action = platform::FindMenuCommand(menu, id);
  if (action == nullptr) return false;
  const bool checked = (state & MENU_CHECKED) != 0;
  // A QAction shows no check mark until it is checkable, so that comes first.
  if (checked) action->setCheckable(true);
  action->setChecked(checked);
  action->setEnabled((state & MENU_GREYED) == 0);
  return true;
}

uint32_t MenuItemState(const QWidget* menu, unsigned id) {
  const QAction* action = platform::FindMenuCommand(menu, id);
  if (action == nullptr) return 0;
  uint32_t state = 0;
  if (!action->isEnabled()) state |= MENU_GREYED;
  if (action->isCheckable() && action->isChecked()) state |= MENU_CHECKED;
  return state;
}

uint32_t ToggleMenuItemCheck(QWidget* menu, unsigned id) {
  if (platform::FindMenuCommand(menu, id) == nullptr) return 0;
  // Greying survives the flip: 0x3 becomes 0xB, and 0xB becomes 0x3.
  const uint32_t state = MenuItemState(menu, id) ^ MENU_CHECKED;
  SetMenuItemState(menu, id, state);
  return state;
}

} // namespace common
