#pragma once

// Loading the console's whole sound memory over the link.
//
// The sequence, each call on the program's link record:
//   0x0F version query, RecWord: the firmware version, at least 0x35;
//   0x01 select service, SendByte 6 (answered 0), RecByte (0 = selected);
//   0x1E read sound memory, SendDWord 0 (first byte), SendDWord 0x80000
//   (byte count), RecBlock of 0x80000 bytes, RecByte (a closing byte);
//   0x02 leave service.
// The image arrives in a buffer of its own and is handed over only when the
// whole sequence has succeeded, so a failed load never leaves sound memory
// half overwritten.
//
// Errors: Unsupported (message OLD_FIRMWARE) for a firmware below 0x35,
// Refused (message SERVICE_REFUSED) when the service answers non-zero, Link
// for every other failure (the selection's own answer not 0 included); the
// window shows the first two and ends quietly on the last.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/error.h"
#include "link/comms.h"

namespace soundscope {

inline constexpr uint8_t CMD_VERSION = 0x0F;
inline constexpr uint8_t CMD_SELECT_SERVICE = 0x01;
inline constexpr uint8_t CMD_LEAVE_SERVICE = 0x02;
inline constexpr uint8_t CMD_READ_SOUND_MEMORY = 0x1E;
inline constexpr uint8_t SOUND_SERVICE = 6;
inline constexpr uint16_t MIN_FIRMWARE_VERSION = 0x35;

// Runs the sequence on `link` (the caller holds its busy marker).
// `on_transfer` runs on this thread once the service is selected, just
// before the block transfer starts (the window starts its progress bar).
base::Result<std::vector<uint8_t>> LoadFromConsole(comms::LinkRecord& link,
                                                   const std::function<void()>& on_transfer = {});

} // namespace soundscope
