#pragma once

// cartctl's PocketStation commands, over cardvault's core:
//
//   cartctl pocket-serial [NUMBER]   prints the serial number; with NUMBER
//                                    (0 to 16777215) programs it first
//   cartctl pocket-clock             sets the clock to the local time
//   cartctl pocket-rom FILE          saves the 16384-byte kernel ROM
//
// Each acts on the PocketStation in --slot (1 by default, the second slot).
// Exit status: 0 done, 1 failed (the reason on standard error), 2 bad
// arguments.

#include <string>
#include <vector>

#include "link/comms.h"

namespace cartctl {

bool IsPocketCommand(const std::string& command);
// `args` are the command's words after the options were taken out.
int RunPocketCommand(comms::LinkRecord& link, const std::string& command, uint8_t slot,
                     const std::vector<std::string>& args);

} // namespace cartctl
