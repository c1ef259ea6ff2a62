// cardvault: the memory card manager. Lists the saves on the card in
// either slot, copies saves and whole cards to disk and back, deletes
// saves and exports icons, over the cartridge link; every change to a card
// can be undone.

#include <cstdio>
#include <cstdlib>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_session.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/display_probe.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  // A display that cannot be reached would make Qt end the process.
  if (!platform::CanOpenWindows()) {
    std::fprintf(stderr, "cardvault: no display to open the window on\n");
    return 1;
  }
  comms::LinkRecord link;
  link.settings[0] = 2;
  link.settings[1] = 0;
  link.settings[2] = 0;
  comms::ReadRegComms(link, 0);
  // A port that cannot be opened now is tried again by the first listing,
  // which then shows "Communication Error".
  comms::SetCommsPort(link);

  cardvault::CardSession session(link);
  // Every change to a card is recorded first; Edit > Undo takes it back.
  cardvault::CardHistory history;
  session.KeepHistory(&history);
  platform::Application app(argc, argv, cardvault::WINDOW_CLASS_NAME);
  platform::QtInteractions interactions;
  int status = 0;
  {
    cardvault::CardWindow window(session, interactions, [] { platform::Application::Quit(0); });
    window.show();
    status = app.Run();
  }
  comms::RestoreCommsPort(link);
  return status;
}
