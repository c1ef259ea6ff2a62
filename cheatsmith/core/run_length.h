#pragma once

// The common run of two positions of one byte string.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace cheatsmith {

// Length of the common run of data[a..] and data[b..], a < b, that is known
// to be at least `from`; it stops at the end of the data.
inline size_t RunLength(std::span<const uint8_t> data, size_t a, size_t b, size_t from) {
  const size_t n = data.size();
  size_t k = from;
  const uint8_t* p = data.data();
  while (b + k + 8 <= n) {
    uint64_t x, y;
    std::memcpy(&x, p + a + k, 8);
    std::memcpy(&y, p + b + k, 8);
    if (x != y) {
      // Little-endian hosts compare in memory order via the lowest set bit.
      const uint64_t diff = x ^ y;
      if constexpr (std::endian::native == std::endian::little)
        return k + static_cast<size_t>(std::countr_zero(diff)) / 8;
      break;
    }
    k += 8;
  }
  while (b + k < n && p[a + k] == p[b + k]) ++k;
  return k;
}

} // namespace cheatsmith
