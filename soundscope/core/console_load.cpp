/*
 * Reads the console's sound memory in one strict sequence of link exchanges: check the version,
 * select the service, request and receive the block, then leave the service. Each step runs only
 * if the one before it succeeded, and the first failure ends the load with an error naming its
 * step.
 */
#include "soundscope/core/console_load.h"

#include <string>

#include "soundscope/core/messages.h"
#include "soundscope/core/sound_memory.h"

namespace soundscope {
namespace {

// Takes its reason from the link's last failure, so build it before using the link again.
base::Error LinkError(const comms::LinkRecord& link, const std::string& step) {
  return base::Error(base::ErrorCode::Link,
                     "sound memory load, " + step + ": " + comms::LinkFailureText(comms::LastFailure(link)));
}

} // namespace

base::Result<std::vector<uint8_t>> LoadFromConsole(comms::LinkRecord& link,
                                                   const std::function<void()>& on_transfer) {
  if (!comms::SendMarvexComm(link, CMD_VERSION)) return LinkError(link, "version query");
  const std::optional<uint16_t> version = comms::RecWord(link);
  if (!version) return LinkError(link, "version query");
  if (*version < MIN_FIRMWARE_VERSION)
    return base::Error(base::ErrorCode::Unsupported, std::string(messages::OLD_FIRMWARE));

  if (!comms::SendMarvexComm(link, CMD_SELECT_SERVICE)) return LinkError(link, "service selection");
  // Two answers follow: the one SendByte returns must be 0 or the load ends as a Link error, while
  // the next byte tells whether the service was refused.
  const std::optional<uint8_t> taken = comms::SendByte(link, SOUND_SERVICE);
  if (!taken) return LinkError(link, "service selection");
  if (*taken != 0) {
    return base::Error(base::ErrorCode::Link, "sound memory load: the service selection was answered " +
                                                  std::to_string(*taken) + ", expected 0");
  }
  const std::optional<uint8_t> answer = comms::RecByte(link);
  if (!answer) return LinkError(link, "service selection");
  if (*answer != 0) return base::Error(base::ErrorCode::Refused, std::string(messages::SERVICE_REFUSED));

  // Runs only after the version and both selection answers have passed, so a refused load never
  // reports a transfer.
  if (on_transfer) on_transfer();
  std::vector<uint8_t> memory(SOUND_MEMORY_BYTES);
  // The || chain keeps the order of command, start and byte count, and stops at the first failed
  // send.
  if (!comms::SendMarvexComm(link, CMD_READ_SOUND_MEMORY) || !comms::SendDWord(link, 0) ||
      !comms::SendDWord(link, static_cast<uint32_t>(SOUND_MEMORY_BYTES))) {
    return LinkError(link, "read request");
  }
  if (!comms::RecBlock(link, memory)) return LinkError(link, "transfer");
  // The closing byte's value carries nothing.
  if (!comms::RecByte(link)) return LinkError(link, "closing byte");
  // A failure here discards the image even though it has arrived whole.
  if (!comms::SendMarvexComm(link, CMD_LEAVE_SERVICE)) return LinkError(link, "leaving the service");
  return memory;
}

} // namespace soundscope
