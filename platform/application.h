#pragma once

// Start-up of a windowed program and posting work to its UI thread.
//
// A windowed program makes one Application at the top of main(), builds its
// window and calls Run(). Workers never touch widgets: they hand the UI
// thread a task with PostToUi(), which runs it after whatever the UI thread
// is doing now, the way a posted window message would.

#include <functional>
#include <memory>

class QApplication;
class QObject;

namespace platform {

class Application {
public:
  // Creates the process's Qt application object and a default font that
  // shows Japanese text. `argc` and `argv` must outlive the object.
  // `program_name` names the program to the desktop (window class, config).
  Application(int& argc, char** argv, const char* program_name);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the message loop until Quit(); returns the exit code given there.
  int Run();
  // Ends the message loop (PostQuitMessage). UI thread.
  static void Quit(int exit_code = 0);

private:
  std::unique_ptr<QApplication> m_app;
};

// Queues `task` to run on the UI thread. Callable from any thread, the UI
// thread included; the task never runs inside this call. Needs the Qt
// application object (platform::Application, or QApplication in tests).
void PostToUi(std::function<void()> task);
// As above; the task is dropped when `context` is destroyed before it runs.
void PostToUi(QObject* context, std::function<void()> task);
// True on the thread that runs the message loop.
bool IsUiThread();
// Runs the tasks and events queued so far (tests and modal waits).
void ProcessPendingEvents();

} // namespace platform
