#pragma once

#include <cstdint>

namespace comms {

// Why the last failing call on a link failed.
enum class LinkFailure : uint8_t {
  None,
  NotOpen,   // the port could not be opened
  TimedOut,  // the cartridge did not answer within the time-out
  Cancelled, // a cancel flag was set
  Dropped,   // the connection broke
  Protocol,  // the other end does not speak this link's protocol
};

} // namespace comms
