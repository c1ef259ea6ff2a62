#pragma once

// One connection of the console: reads the PC's frames, starts commands and
// carries the bytes of the running firmware routine (see link/PROTOCOL.md).

#include <cstdint>

#include "cartsim/console.h"

namespace cartsim {

// Serves the connected stream socket `fd` until the PC closes it, the
// connection breaks, a fault drops it, or no frame has come for
// `idle_timeout_ms` between commands (0: no limit, as for the built-in
// link). Takes ownership of `fd` and closes it. Blocks; run it on a thread
// of its own.
//
// The console's mutex is held only while the firmware touches the console's
// state, never while the session waits for the PC or holds bytes back for
// a slow cable, so a stalled PC never keeps other connections waiting.
void ServeConnection(Console& console, int fd, uint32_t idle_timeout_ms = 0);

} // namespace cartsim
