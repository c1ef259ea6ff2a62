// framegrab's window with the real dialogs on the configured link, for
// looking at it on a desktop (or under Xvfb): a word runs one command once
// the window shows.
//
//   framegrab_window_demo [autosnap|manual|popup|save]

#include <string>

#include <QCursor>
#include <QMenuBar>
#include <QTimer>

#include "common/menu_items.h"
#include "framegrab/app/grab_window.h"
#include "framegrab/app/window_ids.h"
#include "link/comms.h"
#include "platform/application.h"
#include "platform/qt_interactions.h"

int main(int argc, char** argv) {
  platform::Application app(argc, argv, framegrab::WINDOW_CLASS_NAME);
  platform::QtInteractions ui;
  comms::LinkRecord link;
  (void)comms::ReadRegComms(link, 0);
  (void)comms::SetCommsPort(link);
  int status = 0;
  {
    framegrab::GrabWindow window(link, ui, "shot.bmp", [] { platform::Application::Quit(0); });
    window.move(40, 40);
    window.show();
    const std::string what = argc > 1 ? argv[1] : "";
    QTimer::singleShot(300, [&] {
      if (what == "autosnap") {
        window.AutoSnap();
      } else if (what == "manual") {
        QCursor::setPos(window.mapToGlobal(QPoint(200, 120)));
        window.OpenManualSnap();
      } else if (what == "popup") {
        QCursor::setPos(window.mapToGlobal(QPoint(60, 60)));
        common::ShowPopupMenuAtCursor(&window, window.Menus(), 0);
      } else if (what == "save") {
        window.SaveToBmp();
      }
    });
    status = app.Run();
  }
  comms::RestoreCommsPort(link);
  return status;
}
