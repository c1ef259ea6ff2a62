/*
 * Starts Qt for a windowed program, runs its event loop and hands tasks to the UI thread through
 * Qt's event queue.
 */
#include "platform/application.h"

#include <QApplication>
#include <QFont>
#include <QThread>

#include "platform/fonts.h"

namespace platform {

Application::Application(int& argc, char** argv, const char* program_name) {
  // Set before QApplication is built, so that the name is already in place while Qt starts up.
  QCoreApplication::setApplicationName(QString::fromUtf8(program_name));
  m_app = std::make_unique<QApplication>(argc, argv);
  QApplication::setFont(JapaneseFont(false));
}

// Defined here, where QApplication is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
Application::~Application() = default;

int Application::Run() { return m_app->exec(); }

void Application::Quit(int exit_code) { QCoreApplication::exit(exit_code); }

void PostToUi(std::function<void()> task) { PostToUi(QCoreApplication::instance(), std::move(task)); }

void PostToUi(QObject* context, std::function<void()> task) {
  if (context == nullptr || task == nullptr) return;
  // Queued even when the caller is already on the context's thread, so the task waits for the
  // event loop.
  QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

bool IsUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void ProcessPendingEvents() {
  // Tasks posted by the tasks we run are run as well, up to a bound.
  for (int round = 0; round < 8; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
