/*
 * Puts the dialog and messages on screen, or on standard error when there is no display.
 * ShowDialog and ShowMessage both go through EnsureApplication first, since Qt widgets need an
 * application object; once made, it serves later calls too. ShowWarning skips that step and writes
 * to standard error even when a display is there.
 */
#include "cheatsmith/app/qt_host.h"

#include <cstdio>
#include <string_view>

#include "cheatsmith/core/messages.h"
#include "cheatsmith/app/cheat_dialog.h"
#include "cheatsmith/app/dialog_ids.h"
#include "cheatsmith/app/program_texts.h"
#include "platform/application.h"
#include "platform/display_probe.h"

namespace cheatsmith {
namespace {

// One line per line of the box, without the CR of CR LF.
void PrintMessage(std::string_view text) {
  std::string out(CAPTION_TEXT);
  out += ": ";
  for (char c : text) {
    if (c != '\r') out += c;
  }
  // The ": " added above keeps `out` non-empty, so back() is valid even for an empty text.
  if (out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

} // namespace

QtHost::QtHost(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

// Defaulted here because the header only forward-declares platform::Application, and the
// unique_ptr needs the whole type to delete it.
QtHost::~QtHost() = default;

bool QtHost::EnsureApplication() {
  if (m_application) return true;
  // A false answer is kept too, so after one failed probe later calls return without probing
  // again.
  if (!m_has_display) m_has_display = platform::HasDisplay();
  if (!*m_has_display) return false;
  m_application = std::make_unique<platform::Application>(m_argc, m_argv, "cheatsmith");
  return true;
}

DialogOutcome QtHost::ShowDialog(Settings& settings) {
  if (!EnsureApplication()) {
    PrintMessage(NO_DISPLAY_TEXT);
    return DialogOutcome::kNoDisplay;
  }
  CheatDialog dialog(settings, m_interactions);
  return dialog.exec() == DIALOG_RESULT_RUN ? DialogOutcome::kRun : DialogOutcome::kEnd;
}

platform::Answer QtHost::ShowMessage(const std::string& text, platform::Buttons buttons) {
  if (EnsureApplication()) {
    return m_interactions.MessageBox(nullptr, std::string(CAPTION_TEXT), text, buttons);
  }
  PrintMessage(text);
  // Nobody can answer Retry here.
  return buttons == platform::Buttons::RetryCancel ? platform::Answer::Cancel : platform::Answer::Ok;
}

void QtHost::ShowWarning(const std::string& text) {
  const std::string line = std::string(WARNING_PREFIX_TEXT) + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace cheatsmith
