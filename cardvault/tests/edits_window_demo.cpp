// Opens cardvault's window over the configured port (a card with deleted
// saves behind the built-in cartridge, say) and shows one of the newer
// views, for a look under Xvfb:
//   edits_window_demo deleted      Show Deleted on, a deleted save selected
//   edits_window_demo properties   the first save's Properties
//   edits_window_demo icons        icons at 3x, the window made larger

#include <string>

#include <QTimer>
#include <QTreeWidget>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  const std::string view = argc > 1 ? argv[1] : "deleted";
  comms::LinkRecord link;
  link.settings[0] = 2;
  comms::ReadRegComms(link, 0);
  comms::SetCommsPort(link);
  cardvault::CardSession session(link);
  platform::Application app(argc, argv, "cardvault");
  platform::QtInteractions ui;
  cardvault::CardWindow window(session, ui, [] { platform::Application::Quit(0); });
  window.move(20, 20);
  window.show();
  QTimer::singleShot(800, [&] {
    QTreeWidget* list = window.List();
    if (view == "deleted") {
      window.Command(cardvault::CMD_SHOW_DELETED);
      QTimer::singleShot(600, [&window] {
        QTreeWidget* shown = window.List();
        if (shown->topLevelItemCount() > 3) shown->setCurrentItem(shown->topLevelItem(3));
      });
    } else if (view == "properties") {
      if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
      window.Command(cardvault::CMD_PROPERTIES);
    } else if (view == "icons") {
      window.Command(cardvault::CMD_ICON_3X);
      window.resize(760, 420);
    }
  });
  const int status = app.Run();
  comms::RestoreCommsPort(link);
  return status;
}
