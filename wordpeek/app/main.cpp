// wordpeek <game-imagedata>: lists the words one game keeps in a memory
// card image, and lets the user delete them, save the image and copy them.

#include <cstdio>
#include <string>
#include <string_view>

#include "common/command_line.h"
#include "platform/application.h"
#include "platform/display_probe.h"
#include "platform/qt_interactions.h"
#include "wordpeek/app/window_ids.h"
#include "wordpeek/app/word_window.h"
#include "wordpeek/core/image_file.h"
#include "wordpeek/core/messages.h"

namespace {

void PrintError(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace

int main(int argc, char** argv) {
  using namespace wordpeek;
  // Qt ends the process when its display cannot be reached, so look first.
  const bool has_display = platform::HasDisplay();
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
    if (!has_display) return 1;
    platform::Application app(argc, argv, WINDOW_CLASS_NAME);
    platform::QtInteractions().MessageBox(nullptr, std::string(messages::CAPTION), std::string(message),
                                          platform::Buttons::Ok);
    return 1;
  }
  if (!has_display) {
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
