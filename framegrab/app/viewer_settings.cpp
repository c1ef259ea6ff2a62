/*
 * Turns the viewer's settings into "name=value" text and back, and keeps that text in a file
 * beside the port settings. Loading finds the path, reads the whole file and parses it; saving
 * finds the path, makes the folder, formats the text and replaces the file in one step. Parsing
 * starts from the defaults and overwrites only what it can read, so a load yields usable settings
 * whatever the file holds.
 */
#include "framegrab/app/viewer_settings.h"

#include <charconv>
#include <filesystem>
#include <span>
#include <sstream>

#include "base/file_io.h"
#include "link/port_settings.h"

namespace framegrab {

std::string ViewerSettingsPath() {
  const std::string port_path = comms::PortSettingsPath();
  if (port_path.empty()) return {};
  return (std::filesystem::path(port_path).parent_path() / "framegrab.conf").string();
}

ViewerSettings ParseViewerSettings(const std::string& text) {
  ViewerSettings settings;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline splits at '\n' only, so a file with CRLF endings leaves a '\r' that would become
    // part of the URL and fail the number check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' splits the line, so a URL that itself contains '=' stays whole.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "emulator_url" && !value.empty()) {
      settings.emulator_url = value;
    } else if (name == "refresh_seconds") {
      uint32_t seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // Trailing text or a value past the limit is refused, not trimmed or clamped: "30s" stops at
      // the 's' and "3601" is too large, so both leave the earlier value.
      if (error == std::errc() && end == value.data() + value.size() && seconds <= MAX_REFRESH_SECONDS)
        settings.refresh_seconds = seconds;
    }
  }
  return settings;
}

std::string FormatViewerSettings(const ViewerSettings& settings) {
  return "emulator_url=" + settings.emulator_url +
         "\nrefresh_seconds=" + std::to_string(settings.refresh_seconds) + "\n";
}

ViewerSettings LoadViewerSettings() {
  const std::string path = ViewerSettingsPath();
  if (path.empty()) return {};
  const auto bytes = base::ReadWholeFile(path, 64 * 1024);
  if (!bytes) return {};
  return ParseViewerSettings(std::string(bytes->begin(), bytes->end()));
}

base::Status SaveViewerSettings(const ViewerSettings& settings) {
  const std::string path = ViewerSettingsPath();
  if (path.empty()) return base::Status();
  // A failure to make the folder is dropped here because the write below then fails too and its
  // status reaches the caller.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  const std::string text = FormatViewerSettings(settings);
  return base::WriteFileAtomically(path,
                                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace framegrab
