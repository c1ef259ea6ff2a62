#pragma once

// The one Qt application object of a test process (offscreen in CI).

#include <QApplication>

namespace platform_test {

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

} // namespace platform_test
