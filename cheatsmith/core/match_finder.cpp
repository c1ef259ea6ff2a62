#include "cheatsmith/core/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "cheatsmith/core/run_length.h"
#include "cheatsmith/core/suffix_search.h"

namespace cheatsmith {
namespace {

// Chain work allowed per input byte before the finder turns to the suffix
// array. Ordinary code data stays well below it.
constexpr uint64_t WORK_PER_BYTE = 24;
constexpr uint64_t WORK_FLOOR = 1 << 16;

// Hash tables of 2^bits heads: up to 2^15, fewer for short inputs.
constexpr int MAX_HASH_BITS = 15;
constexpr int MIN_HASH_BITS = 8;

int HashBits(size_t n) {
  return std::clamp(static_cast<int>(std::bit_width(n)), MIN_HASH_BITS, MAX_HASH_BITS);
}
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

} // namespace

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
