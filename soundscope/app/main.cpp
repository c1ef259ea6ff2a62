// soundscope [--open FILE] [name]: the console's sound memory, or the
// samples found in a file, listed, played and saved. The first name on the
// command line is proposed by the file choosers; --open FILE scans FILE
// as soon as the window shows.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/display_probe.h"
#include "platform/qt_interactions.h"
#include "platform/sound_device.h"
#include "soundscope/app/sound_window.h"

int main(int argc, char** argv) {
  // --open FILE comes out of the words; the others are names as ever.
  std::vector<std::string> words;
  std::string open_path;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word != "--open") {
      words.push_back(word);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "soundscope: --open needs the name of a file to scan\n");
      return 2;
    }
    open_path = argv[++i];
  }
  const std::string proposed = common::ReadCommandLineNames(words, common::CommandLineForm::TwoNames).first;
  // A display that cannot be reached would make Qt end the process.
  if (!platform::CanOpenWindows()) {
    std::fprintf(stderr, "soundscope: no display to open the window on\n");
    return 1;
  }
  // The program's one link record, for the whole run.
  comms::LinkRecord link;
  link.settings[0] = 2;
  link.settings[1] = 0;
  link.settings[2] = 1;
  comms::ReadRegComms(link, 0);
  // A cartridge that cannot be reached now is tried again at the first load.
  comms::SetCommsPort(link);

  // The window's buffers (1.5 MiB in all) are allocated with it; a machine
  // that cannot give them ends the program there (std::bad_alloc) before
  // any window shows, rather than running on without them.
  platform::Application app(argc, argv, "soundscope");
  platform::QtInteractions interactions;
  const std::unique_ptr<platform::SoundDevice> sound = platform::CreateSdlSoundDevice();
  int status = 0;
  {
    soundscope::SoundWindow window(link, interactions, *sound, proposed,
                                   [] { platform::Application::Quit(0); });
    window.show();
    if (!open_path.empty()) window.OpenFile(open_path);
    status = app.Run();
  }
  comms::RestoreCommsPort(link);
  return status;
}
