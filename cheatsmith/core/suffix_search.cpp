#include "cheatsmith/core/suffix_search.h"

#include <limits>

#include "cheatsmith/core/suffix_array.h"

namespace cheatsmith {
namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

} // namespace

// Positions enter the max tree (indexed by rank, holding the position) as
// the packer passes them; the min tree over the LCP array gives common run
// lengths and the rank interval of the suffixes that share a run of a given
// length with the query.
SuffixMatcher::SuffixMatcher(std::span<const uint8_t> data)
    : m_n(data.size()), m_sa(BuildSuffixArray(data)), m_rank(m_n),
      m_lcp_tree(m_n, 0, std::numeric_limits<int32_t>::max(), Min), m_pos_tree(m_n, -1, -1, Max) {
  for (size_t r = 0; r < m_n; ++r) m_rank[static_cast<size_t>(m_sa[r])] = static_cast<int32_t>(r);
  m_lcp_tree.Build(BuildLcpArray(data, m_sa, m_rank));
}

void SuffixMatcher::Insert(size_t position) {
  m_pos_tree.Raise(static_cast<size_t>(m_rank[position]), static_cast<int32_t>(position));
}

Match SuffixMatcher::Find(size_t position, size_t window) const {
  const auto r = static_cast<int64_t>(m_rank[position]);
  const auto oldest = static_cast<int32_t>(position > window ? position - window : 0);
  auto in_window = [oldest](int32_t p) { return p >= oldest; };
  // The nearest ranks on either side held by a position in the window give
  // the longest run.
  const int64_t before = m_pos_tree.LastAtOrBefore(r - 1, in_window);
  const int64_t after = m_pos_tree.FirstAtOrAfter(static_cast<size_t>(r + 1), in_window);
  int32_t best = 0;
  if (before >= 0) best = m_lcp_tree.Range(static_cast<size_t>(before + 1), static_cast<size_t>(r));
  if (after >= 0 && static_cast<size_t>(after) < m_n) {
    best = std::max(best, m_lcp_tree.Range(static_cast<size_t>(r + 1), static_cast<size_t>(after)));
  }
  if (best < 2) return {};
  // All suffixes sharing `best` bytes with the query lie in [lo, hi]; the
  // largest position there is the nearest such run.
  auto breaks = [best](int32_t lcp) { return lcp < best; };
  const int64_t lo = m_lcp_tree.LastAtOrBefore(r, breaks);
  const int64_t next = m_lcp_tree.FirstAtOrAfter(static_cast<size_t>(r + 1), breaks);
  const size_t hi = (next < 0 || static_cast<size_t>(next) > m_n) ? m_n - 1 : static_cast<size_t>(next) - 1;
  const int32_t nearest =
      m_pos_tree.Range(static_cast<size_t>(std::max<int64_t>(lo, 0)), std::min(hi, m_n - 1));
  return {static_cast<size_t>(best), position - static_cast<size_t>(nearest)};
}

} // namespace cheatsmith
