// The port settings file is outside input: any bytes either parse into
// settings that validate and survive a write and re-read, or are refused
// with a one-line reason.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/port_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A refusal always says why, and the reason is one line.
  const auto read = comms::ReadPortSettingsText(text);
  if (!read) {
    const std::string& why = read.Failure().Message();
    if (why.empty() || why.find('\n') != std::string::npos) std::abort();
  }
  const auto parsed = comms::ParsePortSettings(text);
  if (parsed.has_value() != read.Ok()) std::abort();
  if (!parsed) return 0;
  if (comms::ValidatePortSettings(*parsed)) std::abort();
  const auto again = comms::ParsePortSettings(comms::FormatPortSettings(*parsed));
  if (!again || !(*again == *parsed)) std::abort();
  return 0;
}
