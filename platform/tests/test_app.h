#pragma once

// The one Qt application object of a test process (offscreen in CI). It is
// destroyed when the test program's tests are over, before the process's
// static objects go (Qt's own among them).

#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace platform_test {

inline QApplication& TestApp() {
  class AppEnvironment final : public ::testing::Environment {
  public:
    explicit AppEnvironment(std::unique_ptr<QApplication>& app) : m_app(app) {}
    void TearDown() override { m_app.reset(); }

  private:
    std::unique_ptr<QApplication>& m_app;
  };
  static int argc = 1;
  static char name[] = "window_tests";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app;
  if (!app) {
    app = std::make_unique<QApplication>(argc, argv);
    ::testing::AddGlobalTestEnvironment(new AppEnvironment(app));
  }
  return *app;
}

} // namespace platform_test
