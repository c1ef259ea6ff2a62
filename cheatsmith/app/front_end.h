#pragma once

// The course of a cheatsmith process: usage, dialog, run, message, Retry.
//
//   -? shows the usage box and ends. Unless -g is given the dialog opens;
//   Cancel ends. A run that fails shows its message with Retry and Cancel
//   (OK alone with -g); Retry opens the dialog again with the settings as
//   they stand. Warnings about the code list ("INFILE: line N: ...") are
//   shown after each compile, whether or not it succeeded. The exit status is 0 after a successful run, after
//   the usage box and after Cancel in the dialog, and 1 after a failed run, so scripts can tell.

#include <string>

#include "cheatsmith/app/settings.h"
#include "platform/interactions.h"

namespace cheatsmith {

inline constexpr int EXIT_RUN_FAILED = 1;
inline constexpr int EXIT_NO_DISPLAY = 2;

enum class DialogOutcome {
  kRun,       // OK: the settings hold what the dialog showed
  kEnd,       // Cancel or closed
  kNoDisplay, // the dialog cannot be shown here
};

// What the front end needs from the window system; the program's host
// creates it only when asked, so runs that show nothing need no display.
class FrontEndHost {
public:
  virtual ~FrontEndHost() = default;
  // The dialog, filled from `settings`; on OK its fields are read back.
  virtual DialogOutcome ShowDialog(Settings& settings) = 0;
  // A message box captioned with the program's name and version, no owner.
  virtual platform::Answer ShowMessage(const std::string& text, platform::Buttons buttons) = 0;
  // A warning about the input, one line on standard error whether or not a
  // display is there; the run goes on.
  virtual void ShowWarning(const std::string& text) = 0;
};

// Returns the process's exit status.
int RunFrontEnd(Settings& settings, FrontEndHost& host);

} // namespace cheatsmith
