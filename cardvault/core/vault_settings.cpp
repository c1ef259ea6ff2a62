/*
 * Turns the settings text into a VaultSettings and back, and keeps the recent list in order.
 * Loading reports no error, since an empty path or a failed read gives the defaults, while saving
 * returns its failures. One word table serves both parsing and formatting. The two list functions
 * change only the struct in memory, so the caller has to save it afterwards.
 */
#include "cardvault/core/vault_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "base/file_io.h"
#include "link/port_settings.h"

namespace cardvault {
namespace {

// The settings file is small; anything longer is not ours.
constexpr size_t MAX_SETTINGS_SIZE = 64 * 1024;

struct FormatWord {
  std::string_view word;
  std::string_view extension;
};
constexpr FormatWord FORMAT_WORDS[] = {
    {"mcs", ".mcs"}, {"psv", ".psv"}, {"srm", ".srm"}, {"raw", ".raw"}, {"header", ""}};

} // namespace

bool SaveExtensionOfWord(std::string_view word, std::string& extension) {
  for (const FormatWord& known : FORMAT_WORDS)
    if (known.word == word) {
      extension = std::string(known.extension);
      return true;
    }
  return false;
}

VaultSettings ParseVaultSettings(std::string_view text) {
  VaultSettings settings;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Takes the newline along with the line; a last line without one empties the text, which ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Split at the first '=', so "recent=/a=b" gives the path "/a=b".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "save_format") {
      // An unknown word leaves the extension as it was; of several valid lines the last wins.
      SaveExtensionOfWord(value, settings.save_extension);
    } else if (key == "recent" && !value.empty() && settings.recent.size() < MAX_RECENT_CARD_FILES &&
               std::find(settings.recent.begin(), settings.recent.end(), value) == settings.recent.end()) {
      // Of equal paths the first, the newest, stays; once the list is full, later lines are
      // ignored.
      settings.recent.emplace_back(value);
    }
  }
  return settings;
}

std::string FormatVaultSettings(const VaultSettings& settings) {
  // Stands when the extension is not in the table, so that the parser can read back whatever is
  // written.
  std::string word = "mcs";
  for (const FormatWord& known : FORMAT_WORDS)
    if (known.extension == settings.save_extension) word = known.word;
  std::string text = "save_format=" + word + "\n";
  for (const std::string& path : settings.recent) text += "recent=" + path + "\n";
  return text;
}

std::string VaultSettingsPath() {
  // Beside the port settings, in the suite's own settings folder.
  const std::string port_path = comms::PortSettingsPath();
  // Without this test the result would be a bare "cardvault.conf" in the working directory.
  if (port_path.empty()) return {};
  return (std::filesystem::path(port_path).parent_path() / "cardvault.conf").string();
}

VaultSettings LoadVaultSettings(const std::string& path) {
  if (path.empty()) return {};
  const auto bytes = base::ReadWholeFile(path, MAX_SETTINGS_SIZE);
  if (!bytes) return {};
  return ParseVaultSettings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

base::Status SaveVaultSettings(const VaultSettings& settings, const std::string& path) {
  if (path.empty())
    return base::Error(base::ErrorCode::NotFound,
                       "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  // Starts at 1 to pass over the root's slash: "/home/me/x.conf" makes /home, then /home/me, and
  // no folder for the last part. Folders already there answer EEXIST, which is fine.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return base::Error(base::ErrorCode::Io, "cannot create " + folder);
  }
  const std::string text = FormatVaultSettings(settings);
  return base::WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void NoteRecentCardFile(VaultSettings& settings, const std::string& path) {
  // A newline would break the path into two lines of the file.
  if (path.empty() || path.find('\n') != std::string::npos) return;
  std::erase(settings.recent, path);
  settings.recent.insert(settings.recent.begin(), path);
  if (settings.recent.size() > MAX_RECENT_CARD_FILES) settings.recent.resize(MAX_RECENT_CARD_FILES);
}

bool DropMissingCardFiles(VaultSettings& settings) {
  // Other failures, such as a folder that may not be searched, keep the entry: the file may still
  // exist.
  return std::erase_if(settings.recent, [](const std::string& path) {
           struct stat info {};
           return stat(path.c_str(), &info) != 0 && errno == ENOENT;
         }) > 0;
}

} // namespace cardvault
