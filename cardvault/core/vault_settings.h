#pragma once

// cardvault's own settings: the card files opened lately (File menu) and
// the format a save is written in when no name says otherwise (the name
// File > Download proposes, a save dragged out to the file manager). One
// small text file beside the link's port settings:
//
//   $XDG_CONFIG_HOME/consolesuite/cardvault.conf   (~/.config when unset)
//
//   save_format=mcs            mcs | psv | srm | raw | header (the 54-byte save file)
//   recent=/home/me/epsxe000.mcr   newest first, one a line, at most MAX_RECENT_CARD_FILES
//
// Lines are `key=value`; blank lines and lines starting with '#' are
// skipped, and so is a line that cannot be used (an unknown key or value),
// so that a damaged file costs only that line. A missing file means the
// defaults. A path is taken as it stands after the '='.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace cardvault {

inline constexpr size_t MAX_RECENT_CARD_FILES = 8;

struct VaultSettings {
  std::vector<std::string> recent; // card files, newest first
  // The extension (with its dot) a proposed save file name takes; empty
  // for the 54-byte save file, whose name has none.
  std::string save_extension = ".mcs";

  bool operator==(const VaultSettings&) const = default;
};

// The extensions save_format= may name, in the words of the file.
// ".mcs" for "mcs", "" for "header"; nothing known gives false.
bool SaveExtensionOfWord(std::string_view word, std::string& extension);

VaultSettings ParseVaultSettings(std::string_view text);
std::string FormatVaultSettings(const VaultSettings& settings);

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string VaultSettingsPath();
VaultSettings LoadVaultSettings(const std::string& path = VaultSettingsPath());
// Creates the folder when needed and replaces the file atomically.
base::Status SaveVaultSettings(const VaultSettings& settings, const std::string& path = VaultSettingsPath());

// `path` first in the recent list, once, the list cut to its bound.
void NoteRecentCardFile(VaultSettings& settings, const std::string& path);
// The recent files that are no longer there dropped from the list; true
// when any was.
bool DropMissingCardFiles(VaultSettings& settings);

} // namespace cardvault
