// framegrab's window with the real dialogs on the configured link, for
// looking at it on a desktop (or under Xvfb): a word runs one command once
// the window shows.
//
//   framegrab_window_demo [autosnap|manual|popup|save|options|emulator|palette]
//   framegrab_window_demo open FILE[,FILE...] [ZOOM [X Y]]
//
// "open" opens a dump or TIM file, zooms (1 to 8) and moves the mouse over
// picture pixel X, Y so that the status bar shows its position.

#include <string>

#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include "common/menu_items.h"
#include "framegrab/app/frame_view.h"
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
      } else if (what == "options") {
        QCursor::setPos(window.mapToGlobal(QPoint(60, 60)));
        common::ShowPopupMenuAtCursor(&window, window.Menus(), 1);
      } else if (what == "emulator") {
        window.EmulatorCommand();
      } else if (what == "palette") {
        window.ChoosePalette();
      } else if (what == "open" && argc > 2) {
        // Several files, separated by commas, are placed one after the other.
        const QStringList files = QString(argv[2]).split(',');
        for (const QString& file : files) window.OpenFile(file.toStdString());
        if (argc > 3) window.SetZoom(std::stoi(argv[3]));
        if (argc > 5) {
          framegrab::FrameView* view = window.View();
          const QRect selection = view->Selection();
          view->EnsureVisible(selection.isEmpty() ? QRect(std::stoi(argv[4]), std::stoi(argv[5]), 1, 1)
                                                  : selection);
          const int scale = static_cast<int>(view->Scale());
          const QPoint at = view->ViewportPointOf(QPoint(std::stoi(argv[4]), std::stoi(argv[5]))) +
                            QPoint(scale / 2, scale / 2);
          QCursor::setPos(view->viewport()->mapToGlobal(at));
          QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                           Qt::NoButton, {});
          QApplication::sendEvent(view->viewport(), &move);
        }
      }
    });
    status = app.Run();
  }
  comms::RestoreCommsPort(link);
  return status;
}
