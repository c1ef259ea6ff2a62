#include "cheatsmith/app/qt_host.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cheatsmith/core/messages.h"
#include "cheatsmith/app/cheat_dialog.h"
#include "cheatsmith/app/dialog_ids.h"
#include "cheatsmith/app/program_texts.h"
#include "platform/application.h"

namespace cheatsmith {
namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// One line per line of the box, without the CR of CR LF.
void PrintMessage(std::string_view text) {
  std::string out(CAPTION_TEXT);
  out += ": ";
  for (char c : text) {
    if (c != '\r') out += c;
  }
  if (out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

} // namespace

bool HasDisplay() {
  const std::string_view platform_name = Environment("QT_QPA_PLATFORM");
  if (platform_name.starts_with("offscreen") || platform_name.starts_with("minimal")) return false;
  return !platform_name.empty() || !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

QtHost::QtHost(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

QtHost::~QtHost() = default;

bool QtHost::EnsureApplication() {
  if (m_application) return true;
  if (!HasDisplay()) return false;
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

} // namespace cheatsmith
