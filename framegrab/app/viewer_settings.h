#pragma once

// What framegrab's window keeps between runs for the emulator: the web
// API's address and the refresh interval. The file sits beside the port
// settings ($XDG_CONFIG_HOME/consolesuite/framegrab.conf, ~/.config when
// unset), one "name=value" a line:
//
//   emulator_url=http://127.0.0.1:8080
//   refresh_seconds=0
//
// Unknown lines are skipped; a value that cannot be read keeps its default.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace framegrab {

inline constexpr const char* DEFAULT_EMULATOR_URL = "http://127.0.0.1:8080";
inline constexpr uint32_t MAX_REFRESH_SECONDS = 3600;

struct ViewerSettings {
  std::string emulator_url = DEFAULT_EMULATOR_URL;
  uint32_t refresh_seconds = 0; // 0: no refresh by itself
};

// The settings file's path; empty when no configuration folder is known.
std::string ViewerSettingsPath();

ViewerSettings ParseViewerSettings(const std::string& text);
std::string FormatViewerSettings(const ViewerSettings& settings);

// The defaults when the file is missing or unreadable.
ViewerSettings LoadViewerSettings();
base::Status SaveViewerSettings(const ViewerSettings& settings);

} // namespace framegrab
