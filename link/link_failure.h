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
  TooSlow,   // a block moved more slowly than the link's minimum rate
};

// The reason in words, for messages: "no answer within the time-out".
inline const char* LinkFailureText(LinkFailure failure) {
  switch (failure) {
  case LinkFailure::NotOpen:
    return "the port could not be opened";
  case LinkFailure::TimedOut:
    return "no answer within the time-out";
  case LinkFailure::Cancelled:
    return "cancelled";
  case LinkFailure::Dropped:
    return "the connection broke";
  case LinkFailure::Protocol:
    return "the other end does not speak the link protocol";
  case LinkFailure::TooSlow:
    return "the transfer was too slow (below the minimum rate)";
  case LinkFailure::None:
    break;
  }
  return "the link failed";
}

} // namespace comms
