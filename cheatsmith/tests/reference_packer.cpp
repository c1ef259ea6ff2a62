/*
 * Packs bytes as literals and back references. Flag bits are gathered in control bytes that sit in
 * the same stream as the data bytes, so the order of bit() and push_back calls is part of the
 * format.
 */
#include "cheatsmith/tests/reference_packer.h"

#include <cstddef>

namespace cheatsmith::test {

std::vector<uint8_t> ReferencePack(const std::vector<uint8_t>& in) {
  using Bytes = std::vector<uint8_t>;
  Bytes out;
  size_t control = 0;
  unsigned bits = 0;
  auto bit = [&](unsigned b) {
    // A control byte is reserved only when a bit needs it, which places it before the data bytes
    // pushed afterwards.
    if (bits == 8) {
      control = out.size();
      out.push_back(0);
      bits = 0;
    }
    out[control] = static_cast<uint8_t>((out[control] << 1) | b);
    ++bits;
  };
  out.push_back(0);
  bits = 1;
  out.push_back(in[0]);
  size_t i = 1;
  while (i < in.size()) {
    size_t best = 0, best_p = 0;
    for (size_t p = i > 4351 ? i - 4351 : 0; p < i; ++p) {
      if (in[p] != in[i]) continue;
      size_t len = 0;
      while (i + len < in.size() && in[p + len] == in[i + len]) ++len;
      // The >= lets a later, nearer position win a tie.
      if (len >= 2 && len >= best) {
        best = len;
        best_p = p;
      }
    }
    if (best == 0) {
      bit(0);
      out.push_back(in[i]);
      ++i;
      continue;
    }
    const size_t d = i - best_p;
    bit(1);
    if (d <= 255) {
      bit(0);
      out.push_back(static_cast<uint8_t>(256 - d));
    } else {
      // Distances 256 to 4351 give 4095 to 0, which fits 12 bits: one byte and four flag bits.
      const size_t f = 4351 - d;
      bit(1);
      out.push_back(static_cast<uint8_t>(f >> 4));
      for (int k = 3; k >= 0; --k) bit((f >> k) & 1);
    }
    if (best == 2) {
      bit(0);
    } else {
      bit(1);
      // The bits below the top one follow, each with a continue flag: length 5 gives n = 4 (binary
      // 100) and writes 0,1,0,0.
      const size_t n = best - 1;
      int top = 0;
      while ((n >> (top + 1)) != 0) ++top;
      for (int k = top - 1; k >= 0; --k) {
        bit((n >> k) & 1);
        bit(k > 0);
      }
    }
    i += best;
  }
  // The end is a short reference with byte 0, which no real distance produces, since 256 - d is 1
  // to 255.
  bit(1);
  bit(0);
  out[control] = static_cast<uint8_t>(out[control] << (8 - bits));
  out.push_back(0);
  return out;
}

} // namespace cheatsmith::test
