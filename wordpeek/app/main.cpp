// wordpeek <game-imagedata>: lists the words one game keeps in a memory
// card image, and lets the user delete them, save the image and copy them.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/command_line.h"
#include "platform/application.h"
#include "platform/qt_interactions.h"
#include "wordpeek/app/window_ids.h"
#include "wordpeek/app/word_window.h"
#include "wordpeek/core/image_file.h"
#include "wordpeek/core/messages.h"

namespace {

// Without one of these Qt cannot open a window and would abort.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void PrintError(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace

int main(int argc, char** argv) {
  using namespace wordpeek;
  std::string name = common::ReadCommandLineNames(argc, argv, common::CommandLineForm::FirstName).first;
  ImageFile image;
  LoadError error = image.Open(name);
  // A failure to load ends the program before any window opens, with a
  // non-zero status so that scripts can tell.
  if (error != LoadError::None) {
    // Also on standard error: a display that is named but cannot be reached
    // makes Qt end the process before the box shows.
    std::string_view message = LoadErrorMessage(error);
    PrintError(message);
    if (!HasDisplay()) return 1;
    platform::Application app(argc, argv, WINDOW_CLASS_NAME);
    platform::QtInteractions().MessageBox(nullptr, std::string(messages::CAPTION), std::string(message),
                                          platform::Buttons::Ok);
    return 1;
  }
  if (!HasDisplay()) {
    PrintError(messages::NO_DISPLAY);
    return 1;
  }

  platform::Application app(argc, argv, WINDOW_CLASS_NAME);
  platform::QtInteractions interactions;
  WordWindow window(image, interactions, [] { platform::Application::Quit(0); });
  window.PlaceCentred();
  window.show();
  int status = app.Run();
  image.Close();
  return status;
}
