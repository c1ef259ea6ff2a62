// cardvault: the memory card manager. Lists the saves on the card in
// either slot, copies saves and whole cards to disk and back, deletes
// saves and exports icons, over the cartridge link; every change to a card
// can be undone.
//
//   cardvault [FILE1 [FILE2]]    card files for slots 1 and 2 of the
//                                built-in cartridge

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_session.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/display_probe.h"
#include "platform/qt_interactions.h"

namespace {

constexpr char USAGE[] = "usage: cardvault [FILE1 [FILE2]]\n"
                         "The memory card manager. FILE1 and FILE2 are card files (any container:\n"
                         ".mcr .mcd .gme .vmp .vgs ...) for slot 1 and slot 2 of the built-in\n"
                         "cartridge; a name with no file yet is a new formatted card, written at\n"
                         "its first change.\n";

} // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(USAGE, stdout);
      return 0;
    }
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
  // What Qt leaves of the command line: the card files.
  std::vector<std::string> card_files(argv + 1, argv + argc);
  if (card_files.size() > 2) {
    std::fprintf(stderr, "cardvault: expected at most two card files (slot 1, slot 2), found %zu\n%s",
                 card_files.size(), USAGE);
    return 2;
  }
  for (const std::string& file : card_files)
    if (file.size() > 1 && file[0] == '-') {
      // A card file whose name starts with '-' is named ./-NAME.
      std::fprintf(stderr, "cardvault: unknown option %s\n%s", file.c_str(), USAGE);
      return 2;
    }
  platform::QtInteractions interactions;
  int status = 0;
  {
    cardvault::CardWindow window(
        session, interactions, [] { platform::Application::Quit(0); }, {}, std::move(card_files));
    window.show();
    status = app.Run();
  }
  comms::RestoreCommsPort(link);
  return status;
}
