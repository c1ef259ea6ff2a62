// framegrab [name [save-name]]: copies the console's frame buffer, the
// area on display or a rectangle typed in, shows it and saves it as a BMP
// file. The second name is the one the Save dialog proposes first.

#include <cstdio>
#include <cstdlib>

#include "common/command_line.h"
#include "framegrab/app/grab_window.h"
#include "framegrab/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/display_probe.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  // A display that cannot be reached would make Qt end the process.
  if (!platform::CanOpenWindows()) {
    std::fprintf(stderr, "framegrab: no display to open the window on\n");
    return 1;
  }
  const common::CommandLineNames names =
      common::ReadCommandLineNames(argc, argv, common::CommandLineForm::TwoNames);

  platform::Application app(argc, argv, framegrab::WINDOW_CLASS_NAME);
  platform::QtInteractions interactions;

  // A port that cannot be opened shows only as snaps that fail.
  comms::LinkRecord link;
  link.settings[0] = 2;
  link.settings[1] = 0;
  link.settings[2] = 1;
  (void)comms::ReadRegComms(link, 0);
  (void)comms::SetCommsPort(link);

  int status = 0;
  {
    framegrab::GrabWindow window(link, interactions, names.second, [] { platform::Application::Quit(0); });
    window.show();
    status = app.Run();
  } // a snap still running is cancelled here, before the port closes
  comms::RestoreCommsPort(link);
  return status;
}
