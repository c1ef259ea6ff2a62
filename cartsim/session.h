#pragma once

// One connection of the console: reads the PC's frames, starts commands and
// carries the bytes of the running firmware routine (see link/PROTOCOL.md).

#include <cstdint>
#include <functional>

#include "cartsim/console.h"

namespace cartsim {

// How long a connection may keep the console's attention; zeros (the
// built-in link) mean no limit.
struct SessionLimits {
  // From the end of a command (or the connection's start, or the last of
  // a command's answer taken) to the next command: other frames in between
  // do not count as activity.
  uint32_t idle_timeout_ms = 0;
  // From the first byte of a frame to its last: a frame that drips in more
  // slowly ends the connection, however short the silences between bytes.
  uint32_t frame_deadline_ms = 0;
  // Asked while the session waits for the PC: true when another connection
  // waits for a place. A session then gives its place up once it has gone
  // `frame_deadline_ms` without a command, or kept a command waiting that
  // long for the PC's next frame.
  std::function<bool()> place_wanted;
};

// Serves the connected stream socket `fd` until the PC closes it, the
// connection breaks, a fault drops it, or a limit of `limits` runs out.
// Takes ownership of `fd` and closes it. Blocks; run it on a thread of its
// own.
//
// The console's mutex is held only while the firmware touches the console's
// state, never while the session waits for the PC or holds bytes back for
// a slow cable, so a stalled PC never keeps other connections waiting.
void ServeConnection(Console& console, int fd, const SessionLimits& limits = {});

} // namespace cartsim
