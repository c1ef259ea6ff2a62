#pragma once

// Popup menus and menu item states, items addressed by command identifier
// (platform/menu_commands.h). A menu is a QMenu or QMenuBar.

#include <cstdint>

class QMenu;
class QWidget;

namespace common {

// State word bits of a menu item.
inline constexpr uint32_t MENU_GREYED = 0x3; // greyed
inline constexpr uint32_t MENU_CHECKED = 0x8;

// Pops up submenu `submenu_index` of `menu` (or `menu` itself for -1) with
// its top left corner at the mouse position. The chosen item arrives as an
// ordinary menu command (ConnectMenuCommands). Returns the menu shown, or
// null when there is no such submenu. Does not wait for the choice.
QMenu* ShowPopupMenuAtCursor(QWidget* owner, QWidget* menu, int submenu_index);

// Replaces the whole state of item `id`: 0 enabled and unchecked,
// MENU_GREYED greyed, MENU_CHECKED checked. False when there is no such item.
bool SetMenuItemState(QWidget* menu, unsigned id, uint32_t state);

// The item's state word (MENU_GREYED and MENU_CHECKED bits), 0 for no such item.
uint32_t MenuItemState(const QWidget* menu, unsigned id);

// Flips the check mark of item `id` and returns its new state word;
// MENU_CHECKED set means it is now checked. 0 for no such item.
uint32_t ToggleMenuItemCheck(QWidget* menu, unsigned id);

} // namespace common
