#pragma once

// Test and tool hook: let the built-in transport of one link record serve a
// console made by the caller (with chosen content and faults) instead of the
// default console. Takes effect at the next SetCommsPort or SendMarvexComm.

#include <memory>

#include "link/comms.h"

namespace cartsim {
class Console;
}

namespace comms {

COMMS_API void AttachConsole(LinkRecord& link, std::shared_ptr<cartsim::Console> console);

} // namespace comms
