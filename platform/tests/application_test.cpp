/*
 * Runs the real event loop once and checks that a call posted from a worker thread ends it with
 * the given exit code.
 */
#include "platform/application.h"

#include <thread>

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// A process holds one application object, so this test has its own program.
TEST(Application, RunsTheLoopUntilQuitAndShowsJapanese) {
  int argc = 1;
  char name[] = "app";
  char* argv[] = {name, nullptr};
  platform::Application app(argc, argv, "app");
  EXPECT_TRUE(platform::IsUiThread());
  EXPECT_EQ(QCoreApplication::applicationName(), "app");
  EXPECT_TRUE(QFontMetrics(QApplication::font()).inFontUcs4(U'語'));
  // Starts true, so the false expected below must come from the worker; it is read only after
  // join().
  bool worker_saw_ui = true;
  std::thread worker([&] {
    worker_saw_ui = platform::IsUiThread();
    platform::PostToUi([] { platform::Application::Quit(7); });
  });
  EXPECT_EQ(app.Run(), 7);
  worker.join();
  EXPECT_FALSE(worker_saw_ui);
}

} // namespace
