#pragma once

// Pieces of the readers' failure messages, shared by both protocols.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace cardreader {

inline std::string Hex(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

inline std::string FrameName(uint16_t frame) { return "frame " + std::to_string(frame); }

// The line's failure with the frame put after the device's name.
inline base::Error OnFrame(const base::Error& error, const std::string& device, uint16_t frame) {
  std::string message = error.Message();
  if (message.rfind(device + ": ", 0) == 0) message.erase(0, device.size() + 2);
  return base::Error(error.Code(), device + ": " + FrameName(frame) + ": " + message);
}

} // namespace cardreader
