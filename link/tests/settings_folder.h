#pragma once

// A configuration folder of its own for a test (XDG_CONFIG_HOME), with or
// without a port settings file, and the settings files a start-up check
// meets: missing, good, and damaged in a key or in a value, each with what
// the check must name (the path, the line and the reason).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "link/port_settings.h"

namespace linktest {

class SettingsFolder {
public:
  // `settings_text`: the file's content; nothing for no file at all.
  explicit SettingsFolder(const std::optional<std::string>& settings_text) {
    m_folder = std::filesystem::temp_directory_path() /
               ("settings_folder_" + std::to_string(::getpid()) + "_" + std::to_string(++Count()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    if (settings_text) {
      std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
      std::ofstream(Path(), std::ios::binary) << *settings_text;
    }
  }
  ~SettingsFolder() {
    if (m_old)
      setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(m_folder);
  }
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  std::string Path() const { return comms::PortSettingsPath(); }

private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  std::filesystem::path m_folder;
  std::optional<std::string> m_old;
};

struct SettingsFileRow {
  const char* name;
  std::optional<std::string> text; // nothing: no file
  const char* damage;              // what follows the path in the message; null: nothing to tell
};

inline constexpr const char* UNKNOWN_KEY_DAMAGE =
    ": line 3: expected a key transport, host, port, socket, timeout, min_rate, card0, card1 or history, "
    "found \"baud\"";

inline const SettingsFileRow SETTINGS_FILE_ROWS[] = {
    {"missing file", std::nullopt, nullptr},
    {"good file", "transport=builtin\ntimeout=2000\n", nullptr},
    {"unknown key", "transport=tcp\nhost=localhost\nbaud=9600\n", UNKNOWN_KEY_DAMAGE},
    {"value the link cannot use", "transport=unix\n# mine\nsocket=\n",
     ": line 3: the socket path must be 1 to 107 characters"},
};

} // namespace linktest
