#pragma once

// The front end's host in the real program: the Qt application is created
// only when a dialog or a message box must be shown and a display is there;
// without one, messages go to standard error and the dialog is refused.

#include <memory>
#include <optional>

#include "cheatsmith/app/front_end.h"
#include "platform/qt_interactions.h"

namespace platform {
class Application;
}

namespace cheatsmith {

class QtHost final : public FrontEndHost {
public:
  // `argc` and `argv` must outlive the host.
  QtHost(int& argc, char** argv);
  ~QtHost() override;

  DialogOutcome ShowDialog(Settings& settings) override;
  platform::Answer ShowMessage(const std::string& text, platform::Buttons buttons) override;
  void ShowWarning(const std::string& text) override;

private:
  bool EnsureApplication();

  int& m_argc;
  char** m_argv;
  std::optional<bool> m_has_display; // probed once, when first needed
  std::unique_ptr<platform::Application> m_application;
  platform::QtInteractions m_interactions;
};

} // namespace cheatsmith
