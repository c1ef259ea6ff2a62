#pragma once

// Finds, for a position of the input, the longest run that an earlier
// position within the window repeats, the nearest among equally long ones
// (see code_packing.h). Two searches give the same answers:
//   - hash chains over exact byte pairs, nearest first, each candidate
//     checked at the byte that would make it longer before it is compared:
//     fast on ordinary data;
//   - a suffix array of the whole input with segment trees over ranks:
//     O(log n) per query whatever the data.
// Queries start on hash chains; once they have done more work than a fixed
// multiple of the input size, the finder builds the suffix array and answers
// the rest from it, so no input costs more than O(n log n).
//
// Queries must come in increasing order of position.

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
  MatchFinder(std::span<const uint8_t> data, size_t window);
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

  std::span<const uint8_t> m_data;
  size_t m_window;
  std::vector<int32_t> m_head; // most recent position of each byte pair
  std::vector<int32_t> m_prev; // previous position with the same byte pair
  size_t m_inserted = 0;
  uint64_t m_work = 0;
  uint64_t m_budget = 0;
  std::unique_ptr<SuffixMatcher> m_suffix;
};

} // namespace cheatsmith
