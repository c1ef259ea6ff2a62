#pragma once

// Menu items addressed by their numeric command identifier.
//
// A command item is a QAction that carries its identifier in data(); a
// menu is a QMenu or a QMenuBar, searched with its submenus. The shared
// window routines (common/menu_items.h) find items this way.

#include <functional>

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace platform {

// Adds a command item to a QMenu or QMenuBar. Like a classic menu item it
// shows a check mark only when the program sets one: choosing it does not
// flip the mark by itself.
QAction* AddMenuCommand(QWidget* menu, const QString& text, unsigned id);
// Adds a drop-down menu to a QMenuBar (or a submenu to a QMenu).
QMenu* AddSubmenu(QWidget* menu, const QString& text);
// The item with identifier `id` in `menu` or its submenus, or null.
QAction* FindMenuCommand(const QWidget* menu, unsigned id);
// The submenu at `index` among the menu's items (separators and commands
// count), or null.
QMenu* SubmenuAt(const QWidget* menu, int index);
// Calls `on_command(id)` whenever a command item of `menu` (with its
// submenus) is chosen, from the menu bar or from a popup. Call it once the
// menu is built; items added later need another call.
void ConnectMenuCommands(QWidget* menu, std::function<void(unsigned id)> on_command);

// Calls `on_opening()` each time `menu` (a QMenu) or any of its submenus
// (also those of a QMenuBar) is about to open, from the bar or as a popup,
// so that item states can be recomputed first.
void OnMenuOpening(QWidget* menu, std::function<void()> on_opening);

} // namespace platform
