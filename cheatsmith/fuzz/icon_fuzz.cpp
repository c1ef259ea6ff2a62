// Any bytes as an icon file: refused or read, never read out of bounds.

#include <cstdint>
#include <span>

#include "cheatsmith/core/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cheatsmith::LoadIcon(std::span<const uint8_t>(data, size));
  return 0;
}
