#include "link/dialog/start_check.h"

#include <QWidget>

#include "link/dialog/port_dialog.h"
#include "platform/interactions.h"

namespace comms {

std::string DamagedSettingsText(const base::Error& damage) {
  return "The port settings file is damaged, so it names no port:\n" + damage.Message() +
         "\n\nYes opens \"Setting Port\" to choose the port and save good settings over the file.\n"
         "No goes on with the built-in simulated cartridge.";
}

bool CheckPortSettingsAtStart(LinkRecord& link, platform::Interactions& interactions, QWidget* owner,
                              const std::string& caption) {
  const std::optional<base::Error> damage = SettingsDamage(link);
  if (!damage) return false;
  // A window not shown yet would place the box at its own corner: the box
  // takes the middle of the screen then.
  QWidget* shown_owner = owner != nullptr && owner->isVisible() ? owner : nullptr;
  if (interactions.MessageBox(shown_owner, caption, DamagedSettingsText(*damage), platform::Buttons::YesNo) !=
      platform::Answer::Yes)
    return false;
  return DialogBoxComms(link, 0, interactions);
}

} // namespace comms
