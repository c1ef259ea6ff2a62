// The example window with the real dialogs and sound device, for looking at
// the platform layer on a desktop (or under Xvfb): an optional word opens
// one dialog once the window shows.

#include <cstring>

#include <QCursor>
#include <QMenuBar>
#include <QTimer>

#include "common/menu_items.h"
#include "example_window.h"
#include "platform/application.h"
#include "platform/qt_interactions.h"

#include "link/comms.h"
#include "link/dialog/port_dialog.h"

int main(int argc, char** argv) {
  platform::Application app(argc, argv, "window_demo");
  platform::QtInteractions ui;
  auto sound = platform::CreateSdlSoundDevice();
  example::ExampleWindow window(
      ui, *sound, {"\x82\xB9\x81\x5B\x82\xD4", "\x93\xFA\x96\x7B\x8C\xEA", "\xB1\xB2\xB3", "ABC"}, argc,
      argv);
  window.show();
  const std::string what = argc > 1 ? argv[1] : "";
  QTimer::singleShot(300, [&] {
    if (what == "message") {
      ui.MessageBox(nullptr, example::CAPTION, "セーブしてもよろしいですか？", platform::Buttons::YesNo);
    } else if (what == "open") {
      window.Command(example::CMD_OPEN);
    } else if (what == "save") {
      window.Command(example::CMD_SAVE);
    } else if (what == "transfer") {
      window.transfer_step_ms = 400;
      window.Command(example::CMD_TRANSFER);
    } else if (what == "popup") {
      QCursor::setPos(window.mapToGlobal(QPoint(60, 60)));
      window.Command(0);
      common::ShowPopupMenuAtCursor(&window, window.Menus(), 0);
    } else if (what == "port") {
      comms::LinkRecord link;
      comms::ReadRegComms(link, 0);
      comms::DialogBoxComms(link, 0);
    }
  });
  return app.Run();
}
