// The match search against the search rule itself: for every position, the
// longest run among earlier positions within the window, the nearest among
// equals. The first byte picks the window (1 to 64, so that it matters on
// short inputs) and how the finder runs: chains only, suffix array only, or
// switching part way.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "cheatsmith/core/match_finder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  const size_t window = 1 + (data[0] & 63);
  const unsigned mode = data[0] >> 6;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const size_t n = bytes.size();
  cheatsmith::MatchFinder finder(bytes, window, mode == 0 ? UINT64_MAX : mode == 1 ? 0 : n / 4 + 1);
  if (mode == 3) finder.UseSuffixArray();
  for (size_t i = 1; i < n; ++i) {
    size_t best = 0, best_pos = 0;
    for (size_t p = i > window ? i - window : 0; p < i; ++p) {
      size_t length = 0;
      while (i + length < n && bytes[p + length] == bytes[i + length]) ++length;
      if (length >= 2 && length >= best) {
        best = length;
        best_pos = p;
      }
    }
    const cheatsmith::Match match = finder.Find(i);
    if (match.length != best || (best != 0 && match.distance != i - best_pos)) std::abort();
  }
  return 0;
}
