#pragma once

// Suffix array and longest-common-prefix array of a byte string.

#include <cstdint>
#include <span>
#include <vector>

namespace cheatsmith {

// Starting positions of the suffixes of `data` in lexicographic order (a
// suffix that is a prefix of another sorts first). Linear time (induced
// sorting).
std::vector<int32_t> BuildSuffixArray(std::span<const uint8_t> data);

// lcp[r] = length of the common prefix of the suffixes at ranks r - 1 and r;
// lcp[0] = 0. `rank` is the inverse of `suffix_array`.
std::vector<int32_t> BuildLcpArray(std::span<const uint8_t> data, std::span<const int32_t> suffix_array,
                                   std::span<const int32_t> rank);

} // namespace cheatsmith
