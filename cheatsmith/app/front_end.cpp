/*
 * Runs the program as a loop over one shared Settings object: the dialog edits it, RunSteps works
 * from it, and a Retry answer goes round again.
 */
#include "cheatsmith/app/front_end.h"

#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/app/run_steps.h"

namespace cheatsmith {

int RunFrontEnd(Settings& settings, FrontEndHost& host) {
  if (settings.show_usage) {
    host.ShowMessage(std::string(USAGE_TEXT), platform::Buttons::Ok);
    return 0;
  }
  for (;;) {
    if (!settings.run_at_once) {
      switch (host.ShowDialog(settings)) {
      case DialogOutcome::kRun:
        break;
      case DialogOutcome::kEnd:
        return 0;
      case DialogOutcome::kNoDisplay:
        return EXIT_NO_DISPLAY;
      }
    }
    const RunResult result = RunSteps(settings);
    for (const std::string& warning : result.warnings) host.ShowWarning(settings.input_path + ": " + warning);
    if (result.Ok()) return 0;
    // With run_at_once no dialog opens between runs, so a retry would repeat the same settings;
    // Retry is therefore not offered.
    const platform::Buttons buttons =
        settings.run_at_once ? platform::Buttons::Ok : platform::Buttons::RetryCancel;
    if (host.ShowMessage(result.message, buttons) != platform::Answer::Retry) return EXIT_RUN_FAILED;
  }
}

} // namespace cheatsmith
