// Opens cardvault's window over the configured port with the card's history
// kept, deletes the second save (the question answered OK) and opens the
// "Edit" menu, for a look at Undo under Xvfb:  edit_menu_demo

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"

int main(int argc, char** argv) {
  comms::LinkRecord link;
  link.settings[0] = 2;
  comms::ReadRegComms(link, 0);
  comms::SetCommsPort(link);
  cardvault::CardSession session(link);
  cardvault::CardHistory history;
  session.KeepHistory(&history);
  platform::Application app(argc, argv, "cardvault");
  platform::ScriptedInteractions ui;
  cardvault::CardWindow window(session, ui, [] { platform::Application::Quit(0); });
  window.show();
  QTimer::singleShot(1000, [&] {
    QTreeWidget* list = window.List();
    if (list->topLevelItemCount() > 1) list->setCurrentItem(list->topLevelItem(1));
    ui.QueueAnswer(platform::Answer::Ok);
    window.Command(cardvault::CMD_DELETE_FILE);
  });
  QTimer::singleShot(2500, [&] {
    window.UpdateMenuStates();
    QMenu* edit = platform::SubmenuAt(window.Menus(), 0);
    if (edit) window.Menus()->setActiveAction(edit->menuAction());
  });
  const int status = app.Run();
  comms::RestoreCommsPort(link);
  return status;
}
