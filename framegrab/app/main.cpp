// framegrab [--open FILE] [name [save-name]]: copies the console's frame
// buffer, the area on display or a rectangle typed in, shows it and saves
// it as a BMP file. The second name is the one the Save dialog proposes
// first. --open shows a frame buffer dump or a TIM file at start.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  // "--open FILE" (or "--open=FILE") is taken out before the names are read.
  std::vector<std::string> words;
  std::string open_path;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--open" && i + 1 < argc) {
      open_path = argv[++i];
    } else if (word.starts_with("--open=")) {
      open_path = word.substr(7);
    } else {
      words.push_back(word);
    }
  }
  const common::CommandLineNames names =
      common::ReadCommandLineNames(words, common::CommandLineForm::TwoNames);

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
    if (!open_path.empty()) window.OpenFile(open_path);
    status = app.Run();
  } // a snap still running is cancelled here, before the port closes
  comms::RestoreCommsPort(link);
  return status;
}
