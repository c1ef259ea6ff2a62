// Shift-JIS text from files and UTF-8 text from users, both ways.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shift_jis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = platform::ShiftJisToUtf8(bytes);
  // Every character takes at least as many bytes in UTF-8 and a byte that
  // does not convert becomes U+FFFD: the output is never shorter.
  if (utf8.size() < size) __builtin_trap();
  bool lossless = false;
  const std::string back = platform::Utf8ToShiftJisString(utf8, &lossless);
  if (back.empty() != (size == 0)) __builtin_trap();
  platform::Utf8ToShiftJisString(bytes, &lossless);
  return 0;
}
