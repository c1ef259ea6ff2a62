#pragma once

// The title of a window that talks to the cartridge names the port it talks
// to, after the program's own title: "CardVault - built-in simulated
// cartridge", "soundscope - tcp 127.0.0.1:7540", "FrameGrab - unix socket
// /run/user/1000/cartsim.sock" (DescribePort's words).

#include <QString>

#include "link/comms.h"

namespace comms {

// `title` with the port of `link`'s settings (what its next command uses).
QString PortTitle(const QString& title, const LinkRecord& link);

} // namespace comms
