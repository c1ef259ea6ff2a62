#pragma once

// Finds, for a position of the input, the longest run that an earlier
// position within the window repeats, the nearest among equally long ones
// (see code_packing.h). Two searches give the same answers:
//   - hash chains, nearest first. At a run of 4 or more equal bytes the
//     candidates come from the list of earlier runs of that byte, one best
//     candidate per run, found in O(1). Otherwise they come from the chain
//     of positions with the same 4 bytes: a candidate close behind one whose
//     run is known gets its own run from the common run of the two
//     (precomputed for distances up to 16), so runs of a short period cost
//     O(1) per candidate; any other is first checked at the byte that would
//     make it longer than the best. With no run of 4, the nearest position
//     with the same 3 bytes, else the same 2 bytes, has the longest run.
//     Fast on ordinary data.
//   - a suffix array of the whole input with segment trees over ranks:
//     O(log n) per query whatever the data.
// Queries start on the chains; once these have done more work than a fixed
// amount per byte passed, the finder builds the suffix array and answers the
// rest from it, so no input costs more than O(n log n).
//
// Queries must come in increasing order of position; inputs stay below
// 2^31 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cheatsmith {

struct Match {
  size_t length = 0; // 0 when there is no run of 2 or more
  size_t distance = 0;
};

class SuffixMatcher;

class MatchFinder {
public:
  // `work_budget`: chain work before the suffix array takes over (0: the
  // default, a fixed amount per byte passed).
  MatchFinder(std::span<const uint8_t> data, size_t window, uint64_t work_budget = 0);
  ~MatchFinder();
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  Match Find(size_t position);

  // For tests and benchmarks: start on (or skip straight to) the suffix array.
  void UseSuffixArray();
  bool UsingSuffixArray() const { return m_suffix != nullptr; }

private:
  void InsertUpTo(size_t position);
  Match FindOnChains(size_t position);
  bool OverBudget(size_t position) const;
  void FindInRuns(size_t position, size_t oldest, size_t& best, size_t& best_pos);
  // The length of the common run of p and p + d (d <= MAX_PERIOD), capped at
  // 0xFFFF; computed a block of positions at a time, on first use.
  uint16_t PeriodicRun(size_t d, size_t p) {
    const size_t block = p / PERIODIC_BLOCK;
    if (!m_periodic_built[d].empty() && m_periodic_built[d][block]) return m_periodic_run[d][p];
    BuildPeriodicRun(d, block);
    return m_periodic_run[d][p];
  }
  void BuildPeriodicRun(size_t d, size_t block);
  static constexpr size_t PERIODIC_BLOCK = 4096;
  // Candidates this close to one whose run is known are checked through a
  // periodic run array.
  static constexpr size_t MAX_PERIOD = 16;

  std::span<const uint8_t> m_data;
  size_t m_window;
  int m_hash_bits;
  std::vector<int32_t> m_head2;       // most recent position of each byte pair
  std::vector<int32_t> m_head3;       // most recent position of each 3-byte hash
  std::unique_ptr<int32_t[]> m_prev3; // previous position with the same 3-byte hash
  std::vector<int32_t> m_head4;
  std::unique_ptr<int32_t[]> m_prev4;
  size_t m_inserted = 0;
  uint64_t m_work = 0;
  uint64_t m_budget = 0;
  std::array<std::unique_ptr<uint16_t[]>, MAX_PERIOD + 1> m_periodic_run;
  std::array<std::vector<bool>, MAX_PERIOD + 1> m_periodic_built;
  // Runs of one byte value: m_same_end[p] is the end of the run of equal
  // bytes that p is in; runs of 4 or more are listed per byte value, the most
  // recent first, and their first positions stay out of the 4-byte chains.
  struct SameRun {
    int32_t start;
    int32_t end;
    int32_t previous;
  };
  std::vector<int32_t> m_same_end;
  std::vector<SameRun> m_same_runs;
  std::vector<int32_t> m_same_head;
  std::unique_ptr<SuffixMatcher> m_suffix;
};

} // namespace cheatsmith
