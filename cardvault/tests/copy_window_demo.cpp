// Opens cardvault's window over the configured port (a cartsim with a card
// in each slot, say), selects the first save and opens the "Command" menu,
// for a look at "Copy to Other Slot" under Xvfb:  copy_window_demo

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  comms::LinkRecord link;
  link.settings[0] = 2;
  comms::ReadRegComms(link, 0);
  comms::SetCommsPort(link);
  cardvault::CardSession session(link);
  platform::Application app(argc, argv, "cardvault");
  platform::QtInteractions ui;
  cardvault::CardWindow window(session, ui, [] { platform::Application::Quit(0); });
  window.show();
  QTimer::singleShot(1000, [&] {
    QTreeWidget* list = window.List();
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    QMenu* command = window.CommandMenu();
    if (command) window.Menus()->setActiveAction(command->menuAction());
  });
  const int status = app.Run();
  comms::RestoreCommsPort(link);
  return status;
}
