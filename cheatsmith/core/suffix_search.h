#pragma once

// The exact match search on a suffix array: for a position, the longest run
// that an earlier position within the window repeats, the nearest among
// equally long ones, in O(log n) per query whatever the data. Positions are
// inserted as the search passes them; only inserted positions are
// candidates.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cheatsmith/core/match_finder.h"

namespace cheatsmith {

// A segment tree over n leaves (padded to a power of two) with descents that
// find the nearest leaf on either side whose subtree passes a test.
class SegmentTree {
public:
  using Combine = int32_t (*)(int32_t, int32_t);

  // `fill` is the value of leaves never set (also the padding); `identity`
  // leaves any value unchanged under `combine`.
  SegmentTree(size_t n, int32_t fill, int32_t identity, Combine combine)
      : m_combine(combine), m_identity(identity) {
    m_size = 1;
    while (m_size < n) m_size <<= 1;
    m_node.assign(2 * m_size, fill);
  }

  void Build(std::span<const int32_t> values) {
    std::copy(values.begin(), values.end(), m_node.begin() + static_cast<std::ptrdiff_t>(m_size));
    for (size_t k = m_size - 1; k >= 1; --k) m_node[k] = m_combine(m_node[2 * k], m_node[2 * k + 1]);
  }

  // For the max tree, whose values only ever grow.
  void Raise(size_t leaf, int32_t value) {
    for (size_t k = leaf + m_size; k >= 1 && m_node[k] < value; k >>= 1) m_node[k] = value;
  }

  int32_t Range(size_t lo, size_t hi) const { // inclusive
    int32_t result = m_identity;
    for (size_t l = lo + m_size, r = hi + m_size + 1; l < r; l >>= 1, r >>= 1) {
      if (l & 1) result = m_combine(result, m_node[l++]);
      if (r & 1) result = m_combine(result, m_node[--r]);
    }
    return result;
  }

  // The largest leaf index <= `from` whose subtree value passes `test`, or -1.
  template <typename Test> int64_t LastAtOrBefore(int64_t from, Test test) const {
    if (from < 0) return -1;
    size_t k = static_cast<size_t>(from) + m_size;
    if (test(m_node[k])) return from;
    // Climb until a left sibling passes, then descend to its rightmost leaf.
    for (;;) {
      if (k == 1) return -1;
      if ((k & 1) && test(m_node[k - 1])) {
        k = k - 1;
        break;
      }
      k >>= 1;
    }
    while (k < m_size) k = test(m_node[2 * k + 1]) ? 2 * k + 1 : 2 * k;
    return static_cast<int64_t>(k - m_size);
  }

  // The smallest leaf index >= `from` whose subtree value passes `test`, or -1.
  template <typename Test> int64_t FirstAtOrAfter(size_t from, Test test) const {
    if (from >= m_size) return -1;
    size_t k = from + m_size;
    if (test(m_node[k])) return static_cast<int64_t>(from);
    for (;;) {
      if (k == 1) return -1;
      if (!(k & 1) && test(m_node[k + 1])) {
        k = k + 1;
        break;
      }
      k >>= 1;
    }
    while (k < m_size) k = test(m_node[2 * k]) ? 2 * k : 2 * k + 1;
    return static_cast<int64_t>(k - m_size);
  }

private:
  Combine m_combine;
  int32_t m_identity;
  size_t m_size;
  std::vector<int32_t> m_node;
};

class SuffixMatcher {
public:
  explicit SuffixMatcher(std::span<const uint8_t> data);

  void Insert(size_t position);
  Match Find(size_t position, size_t window) const;

private:
  size_t m_n;
  std::vector<int32_t> m_sa;
  std::vector<int32_t> m_rank;
  SegmentTree m_lcp_tree; // minimum over the LCP array
  SegmentTree m_pos_tree; // the largest position inserted, by rank
};

} // namespace cheatsmith
