// The port settings file is outside input: any bytes either parse into
// settings that validate and survive a write and re-read, or are refused.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/port_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = comms::ParsePortSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  if (comms::ValidatePortSettings(*parsed)) std::abort();
  const auto again = comms::ParsePortSettings(comms::FormatPortSettings(*parsed));
  if (!again || !(*again == *parsed)) std::abort();
  return 0;
}
