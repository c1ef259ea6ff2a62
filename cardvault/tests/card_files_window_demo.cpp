// Opens cardvault's window with card files, for a look under Xvfb:
//   card_files_window_demo side FILE1 FILE2   both slots side by side
//   card_files_window_demo file FILE1 [FILE2] the File menu with the recent files
//   card_files_window_demo option FILE1       the Option menu (Side by Side, Save Format)

#include <cstring>
#include <string>
#include <vector>

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include "cardvault/app/card_window.h"
#include "cardvault/app/slot_pane.h"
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
  const bool side = argc > 1 && std::strcmp(argv[1], "side") == 0;
  std::vector<std::string> files(argv + std::min(argc, 2), argv + argc);
  platform::QtInteractions ui;
  cardvault::CardWindow window(
      session, ui, [] { platform::Application::Quit(0); }, {}, files);
  window.show();
  QTimer::singleShot(1000, [&] {
    if (side) {
      window.Command(cardvault::CMD_SIDE_BY_SIDE);
      QTimer::singleShot(1000, [&] {
        QTreeWidget* list = window.PaneOf(1)->List();
        if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
      });
    } else {
      const bool option = argc > 1 && std::strcmp(argv[1], "option") == 0;
      QMenu* file = platform::SubmenuAt(window.Menus(), option ? cardvault::COMMAND_MENU_INDEX + 1 : 0);
      if (file) window.Menus()->setActiveAction(file->menuAction());
    }
  });
  const int status = app.Run();
  comms::RestoreCommsPort(link);
  return status;
}
