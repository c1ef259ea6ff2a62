// Opens cardvault's window on the built-in cartridge, switches to slot 2
// (the PocketStation) and runs one PocketStation command, for a look under
// Xvfb:  pocket_window_demo [browse|serial]

#include <QTimer>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "browse";
  comms::LinkRecord link;
  comms::SetCommsPort(link);
  cardvault::CardSession session(link);
  platform::Application app(argc, argv, "cardvault");
  platform::QtInteractions ui;
  cardvault::CardWindow window(session, ui, [] { platform::Application::Quit(0); });
  window.show();
  QTimer::singleShot(500, [&] { window.Command(cardvault::CMD_CHANGE_SLOT); });
  QTimer::singleShot(1500, [&] {
    window.Command(what == "serial" ? cardvault::CMD_SERIAL_ID : cardvault::CMD_BROWSE_PK);
  });
  return app.Run();
}
