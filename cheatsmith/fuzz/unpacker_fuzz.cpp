// Any bytes as a packed stream, and as data to pack: the unpacker stays in
// its buffers and within its limit; unpack(pack(x)) == x.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "cheatsmith/core/code_packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  constexpr size_t LIMIT = 64 * 1024;
  const cheatsmith::UnpackResult result = cheatsmith::UnpackCodeData(bytes, LIMIT);
  if (result.data.size() > LIMIT || result.stream_used > size) std::abort();
  if (size == 0) return 0;
  const std::vector<uint8_t> packed = cheatsmith::PackCodeData(bytes);
  const cheatsmith::UnpackResult back = cheatsmith::UnpackCodeData(packed, size);
  if (!back.Ok() || back.stream_used != packed.size() ||
      !std::equal(back.data.begin(), back.data.end(), bytes.begin(), bytes.end())) {
    std::abort();
  }
  return 0;
}
