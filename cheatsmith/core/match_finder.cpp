#include "cheatsmith/core/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "cheatsmith/core/suffix_array.h"

namespace cheatsmith {
namespace {

// Chain work allowed per input byte before the finder turns to the suffix
// array. Ordinary code data stays well below it.
constexpr uint64_t WORK_PER_BYTE = 24;
constexpr uint64_t WORK_FLOOR = 1 << 16;

// Hash tables of 2^bits heads: up to 2^17, fewer for short inputs.
constexpr int MAX_HASH_BITS = 15;
constexpr int MIN_HASH_BITS = 8;

int HashBits(size_t n) {
  return std::clamp(static_cast<int>(std::bit_width(n)), MIN_HASH_BITS, MAX_HASH_BITS);
}
// Candidates this close before the best one are checked against it through a
// periodic run array.
constexpr size_t MAX_PERIOD = 16;
constexpr uint16_t RUN_CAP = 0xFFFF;
// Runs up to this long are compared outright; the periodic run arrays pay
// off only for longer ones.
constexpr size_t SHORT_RUN = 64;

uint32_t PairAt(std::span<const uint8_t> data, size_t i) { return (uint32_t{data[i]} << 8) | data[i + 1]; }
uint32_t Hash3(std::span<const uint8_t> data, size_t i, int bits) {
  const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
  return (v * 2654435761u) >> (32 - bits);
}
uint32_t Hash4(std::span<const uint8_t> data, size_t i, int bits) {
  uint32_t v;
  std::memcpy(&v, data.data() + i, 4);
  return (v * 2246822519u) >> (32 - bits);
}

// Length of the common run of data[a..] and data[b..], a < b, that is known
// to be at least `from`; it stops at the end of the data.
size_t RunLength(std::span<const uint8_t> data, size_t a, size_t b, size_t from) {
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

// A segment tree over n leaves (padded to a power of two) with descents that
// find the nearest leaf on either side satisfying a test.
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

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

} // namespace

// The suffix array search. Positions enter the max tree (indexed by rank,
// holding the position) as the packer passes them; the min tree over the
// LCP array gives common run lengths and the rank interval of the suffixes
// that share a run of a given length with the query.
class SuffixMatcher {
public:
  explicit SuffixMatcher(std::span<const uint8_t> data)
      : m_n(data.size()), m_sa(BuildSuffixArray(data)), m_rank(m_n),
        m_lcp_tree(m_n, 0, std::numeric_limits<int32_t>::max(), Min), m_pos_tree(m_n, -1, -1, Max) {
    for (size_t r = 0; r < m_n; ++r) m_rank[static_cast<size_t>(m_sa[r])] = static_cast<int32_t>(r);
    m_lcp_tree.Build(BuildLcpArray(data, m_sa, m_rank));
  }

  void Insert(size_t position) {
    m_pos_tree.Raise(static_cast<size_t>(m_rank[position]), static_cast<int32_t>(position));
  }

  Match Find(size_t position, size_t window) const {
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

private:
  size_t m_n;
  std::vector<int32_t> m_sa;
  std::vector<int32_t> m_rank;
  SegmentTree m_lcp_tree;
  SegmentTree m_pos_tree;
};

MatchFinder::MatchFinder(std::span<const uint8_t> data, size_t window, uint64_t work_budget)
    : m_data(data), m_window(window), m_hash_bits(HashBits(data.size())), m_head2(1 << 16, -1),
      m_head3(size_t{1} << m_hash_bits, -1), m_prev3(new int32_t[data.size()]),
      m_head4(size_t{1} << m_hash_bits, -1), m_prev4(new int32_t[data.size()]), m_budget(work_budget),
      m_same_end(data.size()), m_same_head(256, -1) {
  const size_t n = data.size();
  for (size_t p = n; p-- > 0;) {
    m_same_end[p] = (p + 1 < n && data[p] == data[p + 1]) ? m_same_end[p + 1] : static_cast<int32_t>(p + 1);
  }
}

MatchFinder::~MatchFinder() = default;

void MatchFinder::UseSuffixArray() {
  if (m_suffix) return;
  m_suffix = std::make_unique<SuffixMatcher>(m_data);
  for (size_t p = 0; p < m_inserted; ++p) m_suffix->Insert(p);
}

void MatchFinder::InsertUpTo(size_t position) {
  const size_t n = m_data.size();
  for (; m_inserted < position; ++m_inserted) {
    const size_t p = m_inserted;
    if (m_suffix) m_suffix->Insert(p);
    if (p + 2 > n) continue;
    m_head2[PairAt(m_data, p)] = static_cast<int32_t>(p);
    if (m_suffix || p + 3 > n) continue;
    const uint32_t h3 = Hash3(m_data, p, m_hash_bits);
    m_prev3[p] = m_head3[h3];
    m_head3[h3] = static_cast<int32_t>(p);
    if (p + 4 > n) continue;
    if (static_cast<size_t>(m_same_end[p]) >= p + 4) {
      // Four equal bytes: listed with their run, found through it.
      if (p == 0 || m_data[p - 1] != m_data[p]) {
        m_same_runs.push_back({static_cast<int32_t>(p), m_same_end[p], m_same_head[m_data[p]]});
        m_same_head[m_data[p]] = static_cast<int32_t>(m_same_runs.size() - 1);
      }
      continue;
    }
    const uint32_t h4 = Hash4(m_data, p, m_hash_bits);
    m_prev4[p] = m_head4[h4];
    m_head4[h4] = static_cast<int32_t>(p);
  }
}

Match MatchFinder::Find(size_t position) {
  InsertUpTo(position);
  if (position + 2 > m_data.size()) return {};
  // No earlier pair equal to this one: no run at all.
  const int32_t pair = m_head2[PairAt(m_data, position)];
  const size_t oldest = position > m_window ? position - m_window : 0;
  if (pair < 0 || static_cast<size_t>(pair) < oldest) return {};
  if (!m_suffix) {
    Match match = FindOnChains(position);
    if (!OverBudget(position)) return match;
    UseSuffixArray();
  }
  return m_suffix->Find(position, m_window);
}

// Without a fixed budget, the chains may do WORK_PER_BYTE units for each
// byte passed (and a floor): an input that keeps them busier turns to the
// suffix array early instead of after a fixed total.
bool MatchFinder::OverBudget(size_t position) const {
  if (m_budget != 0) return m_work > m_budget;
  return m_work > WORK_FLOOR + WORK_PER_BYTE * static_cast<uint64_t>(position);
}

Match MatchFinder::FindOnChains(size_t i) {
  const size_t n = m_data.size();
  const size_t oldest = i > m_window ? i - m_window : 0;
  const uint8_t* d = m_data.data();
  // Runs of 4 or more: every candidate, nearest first; one replaces the best
  // only when strictly longer. A candidate's run is derived without
  // comparing when it lies close behind a candidate whose run is known:
  // with r the common run of the two, its run is r when r is shorter than
  // the known one, the known one when r is longer, and only when they are
  // equal are bytes compared, from there on.
  if (i + 4 <= n && static_cast<size_t>(m_same_end[i]) >= i + 4) {
    size_t best = 0;
    size_t best_pos = 0;
    FindInRuns(i, oldest, best, best_pos);
    if (best >= 4) return {best, i - best_pos};
  } else if (i + 4 <= n) {
    size_t best = 0;
    size_t best_pos = 0;
    bool last_known = false; // the run of the last candidate is known
    size_t last_pos = 0;
    size_t last_length = 0;
    for (int32_t candidate = m_head4[Hash4(m_data, i, m_hash_bits)];
         candidate >= 0 && static_cast<size_t>(candidate) >= oldest;
         candidate = m_prev4[static_cast<size_t>(candidate)]) {
      const auto p = static_cast<size_t>(candidate);
      ++m_work;
      constexpr size_t UNKNOWN = SIZE_MAX;
      size_t length = UNKNOWN;
      if (last_known && last_length > SHORT_RUN && last_pos - p <= MAX_PERIOD) {
        const uint16_t run = PeriodicRun(last_pos - p, p);
        if (run < last_length) {
          length = run;
        } else if (run == last_length) {
          length = RunLength(m_data, p, i, last_length);
          m_work += (length - last_length) / 8;
        } else if (run != RUN_CAP) {
          length = last_length;
        }
      }
      if (length == UNKNOWN) {
        size_t from = 0;
        if (best >= 4) {
          // Only a run that reaches past `best` matters.
          if (d[p + best] != d[i + best]) {
            last_known = false;
            continue;
          }
          if (best > SHORT_RUN && best_pos - p <= MAX_PERIOD) {
            const uint16_t run = PeriodicRun(best_pos - p, p);
            if (run >= best) {
              from = best + 1;
            } else if (run != RUN_CAP) {
              length = run; // p parts from the best, so from i, there
            }
          }
        }
        if (length == UNKNOWN) {
          length = RunLength(m_data, p, i, from);
          m_work += (length - from) / 8;
        }
      }
      last_known = true;
      last_pos = p;
      last_length = length;
      if (length >= 4 && length > best) {
        best = length;
        best_pos = p;
        if (i + best == n) break; // nothing can be longer
      }
      if (OverBudget(i)) return {};
    }
    if (best >= 4) return {best, i - best_pos};
  }
  // No run reaches 4, so the nearest position with the same 3 bytes has a
  // run of exactly 3, and failing that the nearest with the same 2 bytes
  // one of exactly 2.
  if (i + 3 <= n) {
    for (int32_t candidate = m_head3[Hash3(m_data, i, m_hash_bits)];
         candidate >= 0 && static_cast<size_t>(candidate) >= oldest;
         candidate = m_prev3[static_cast<size_t>(candidate)]) {
      const auto p = static_cast<size_t>(candidate);
      ++m_work;
      if (std::memcmp(d + p, d + i, 3) == 0) return {3, i - p};
    }
  }
  return {2, i - static_cast<size_t>(m_head2[PairAt(m_data, i)])};
}

// The query starts with z >= 4 equal bytes c, so a candidate with a run of 4
// or more lies in an earlier run [a, b) of c, at most at b - 4. Its run is
// b - p when that is below z, z when above, and z and then whatever follows
// both when equal; so within one run the best is the position at b - z or the
// nearest end of the run's part in the window.
void MatchFinder::FindInRuns(size_t i, size_t oldest, size_t& best, size_t& best_pos) {
  const size_t n = m_data.size();
  const size_t z = static_cast<size_t>(m_same_end[i]) - i;
  for (int32_t r = m_same_head[m_data[i]]; r >= 0; r = m_same_runs[static_cast<size_t>(r)].previous) {
    const auto a = static_cast<size_t>(m_same_runs[static_cast<size_t>(r)].start);
    const auto b = static_cast<size_t>(m_same_runs[static_cast<size_t>(r)].end);
    if (b < oldest + 4) break; // this run and all older ones are out of the window
    ++m_work;
    const size_t lo = std::max(a, oldest);
    const size_t hi = std::min(b - 4, i - 1);
    if (lo > hi) continue;
    size_t p = 0;
    size_t length = 0;
    if (b > z + hi) {
      p = hi;
      length = z;
    } else if (b < z + lo) {
      p = lo;
      length = b - lo;
    } else {
      p = b - z;
      length = RunLength(m_data, p, i, z);
      m_work += (length - z) / 8;
    }
    if (length > best) {
      best = length;
      best_pos = p;
      if (i + best == n) break;
    }
  }
}

void MatchFinder::BuildPeriodicRun(size_t d, size_t block) {
  const size_t n = m_data.size();
  if (!m_periodic_run[d]) {
    m_periodic_run[d].reset(new uint16_t[n]); // each block written before it is read
    m_periodic_built[d].assign(n / PERIODIC_BLOCK + 1, false);
  }
  const size_t start = block * PERIODIC_BLOCK;
  const size_t end = std::min(n, start + PERIODIC_BLOCK);
  // The run at the end of the block by comparing (up to the cap), then the
  // block backwards: run(p) = run(p + 1) + 1 while the bytes agree.
  uint32_t next = 0;
  if (end + d < n) {
    const auto capped = m_data.first(std::min(n, end + d + RUN_CAP));
    next = static_cast<uint32_t>(std::min<size_t>(RunLength(capped, end, end + d, 0), RUN_CAP));
  }
  uint16_t* run = m_periodic_run[d].get();
  for (size_t p = end; p-- > start;) {
    next = (p + d < n && m_data[p] == m_data[p + d]) ? std::min<uint32_t>(next + 1, RUN_CAP) : 0;
    run[p] = static_cast<uint16_t>(next);
  }
  m_periodic_built[d][block] = true;
}

} // namespace cheatsmith
