/*
 * Builds menus whose items carry a numeric identifier in their action data, and finds or connects
 * the items through it. Searching and connecting share one recursive walk over the menu and its
 * submenus. AddMenuCommand connects its own slot first; Qt runs slots in the order they were
 * connected, so handlers added later by ConnectMenuCommands see the check mark already put back.
 */
#include "platform/menu_commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

namespace platform {
namespace {

void ForEachCommand(const QWidget* menu, const std::function<void(QAction*)>& visit) {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    // An action that opens a submenu is only descended into and never visited itself, even if it
    // carries data.
    if (QMenu* sub = action->menu()) {
      ForEachCommand(sub, visit);
    } else if (!action->isSeparator() && action->data().isValid()) {
      visit(action);
    }
  }
}

} // namespace

QAction* AddMenuCommand(QWidget* menu, const QString& text, unsigned id) {
  if (menu == nullptr) return nullptr;
  auto* action = new QAction(text, menu);
  // Stored as an unsigned, the data is valid even for identifier 0, so such an item still counts
  // as a command.
  action->setData(QVariant::fromValue(id));
  // A classic menu item never flips its own check mark: the program does
  // (ToggleMenuItemCheck). Qt flips a checkable action before triggered(),
  // so flip it back first, before any command handler runs.
  QObject::connect(action, &QAction::triggered, action, [action] {
    if (action->isCheckable()) {
      // Without the blocker, putting the mark back would emit toggled() once more.
      const QSignalBlocker block(action);
      action->setChecked(!action->isChecked());
    }
  });
  menu->addAction(action);
  return action;
}

QMenu* AddSubmenu(QWidget* menu, const QString& text) {
  if (auto* bar = qobject_cast<QMenuBar*>(menu)) return bar->addMenu(text);
  if (auto* parent = qobject_cast<QMenu*>(menu)) return parent->addMenu(text);
  return nullptr;
}

QAction* FindMenuCommand(const QWidget* menu, unsigned id) {
  QAction* found = nullptr;
  ForEachCommand(menu, [&](QAction* action) {
    // The walk cannot stop early, so this test keeps the first match in menu order when an
    // identifier occurs twice.
    if (found == nullptr && action->data().toUInt() == id) found = action;
  });
  return found;
}

QMenu* SubmenuAt(const QWidget* menu, int index) {
  if (menu == nullptr || index < 0) return nullptr;
  const QList<QAction*> actions = menu->actions();
  if (index >= actions.size()) return nullptr;
  return actions[index]->menu();
}

void ConnectMenuCommands(QWidget* menu, std::function<void(unsigned id)> on_command) {
  // The connections share a single handler object, so state it keeps is common to all items.
  auto shared = std::make_shared<std::function<void(unsigned)>>(std::move(on_command));
  ForEachCommand(menu, [&](QAction* action) {
    const unsigned id = action->data().toUInt();
    QObject::connect(action, &QAction::triggered, action, [shared, id] { (*shared)(id); });
  });
}

void OnMenuOpening(QWidget* menu, std::function<void()> on_opening) {
  if (menu == nullptr || !on_opening) return;
  auto shared = std::make_shared<std::function<void()>>(std::move(on_opening));
  // A std::function, because a lambda cannot call itself by name. The slots capture only `shared`,
  // so they do not depend on this local once the function returns.
  std::function<void(QWidget*)> hook = [&](QWidget* widget) {
    if (auto* m = qobject_cast<QMenu*>(widget)) {
      QObject::connect(m, &QMenu::aboutToShow, m, [shared] { (*shared)(); });
    }
    for (QAction* action : widget->actions()) {
      if (QMenu* sub = action->menu()) hook(sub);
    }
  };
  hook(menu);
}

} // namespace platform
