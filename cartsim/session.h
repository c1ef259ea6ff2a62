#pragma once

// One connection of the console: reads the PC's frames, starts commands and
// carries the bytes of the running firmware routine (see link/PROTOCOL.md).

#include "cartsim/console.h"

namespace cartsim {

// Serves the connected stream socket `fd` until the PC closes it, the
// connection breaks or a fault drops it. Takes ownership of `fd` and closes
// it. Blocks; run it on a thread of its own.
void ServeConnection(Console& console, int fd);

} // namespace cartsim
