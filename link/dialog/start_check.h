#pragma once

// What a windowed program does at its start about the port settings file:
// a damaged file names no port, so the user is told (the file, the line
// and what is wrong there) and chooses between "Setting Port" and going on
// with the built-in simulated cartridge that stands in for the file. A good
// or missing file says nothing. Part of comms_dialog, beside the dialog.

#include <string>

#include "link/comms.h"

class QWidget;

namespace platform {
class Interactions;
}

namespace comms {

// Asks through `interactions` when the settings ReadRegComms loaded into
// `link` stand in for a damaged file (SettingsDamage). The box has the
// program's `caption`; Yes opens "Setting Port", No or Esc goes on with the
// built-in cartridge. True when "Setting Port" saved new settings, which the
// record then uses. Call on the UI thread, before the first command.
bool CheckPortSettingsAtStart(LinkRecord& link, platform::Interactions& interactions, QWidget* owner,
                              const std::string& caption);

// The start-up box's text for `damage` (tests compare with it).
std::string DamagedSettingsText(const base::Error& damage);

} // namespace comms
