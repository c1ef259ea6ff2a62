/*
 * Sorts all suffixes of a byte string in linear time and measures how much neighbours in that
 * order share. BuildSuffixArray turns the bytes into symbols with a sentinel and hands them to
 * InducedSort, which may call itself on a shorter string of names. BuildLcpArray then needs that
 * order and its inverse.
 */
#include "cheatsmith/core/suffix_array.h"

#include <algorithm>

namespace cheatsmith {
namespace {

// Induced sorting (SA-IS) of `text`, whose last symbol is a unique smallest
// sentinel 0; symbols are below `alphabet`. Writes all n positions to `sa`.
void InducedSort(const int32_t* text, int32_t* sa, int32_t n, int32_t alphabet) {
  std::vector<uint8_t> is_s(static_cast<size_t>(n));
  is_s[n - 1] = 1;
  // A suffix is S-type when it is smaller than the one after it. Equal symbols take the type of
  // their right neighbour, hence the scan from the end.
  for (int32_t i = n - 2; i >= 0; --i) {
    is_s[i] = text[i] < text[i + 1] || (text[i] == text[i + 1] && is_s[i + 1]);
  }
  auto is_lms = [&](int32_t i) { return i > 0 && is_s[i] && !is_s[i - 1]; };

  std::vector<int32_t> counts(static_cast<size_t>(alphabet), 0);
  for (int32_t i = 0; i < n; ++i) ++counts[text[i]];
  std::vector<int32_t> bucket(static_cast<size_t>(alphabet));
  auto bucket_starts = [&] {
    int32_t sum = 0;
    for (int32_t c = 0; c < alphabet; ++c) {
      bucket[c] = sum;
      sum += counts[c];
    }
  };
  auto bucket_ends = [&] {
    int32_t sum = 0;
    for (int32_t c = 0; c < alphabet; ++c) {
      sum += counts[c];
      bucket[c] = sum;
    }
  };
  // Each placed suffix places its left neighbour: L-types from the bucket fronts going right, then
  // S-types from the bucket ends going left. Placing moves the bucket cursors, so each pass resets
  // them.
  auto induce = [&] {
    bucket_starts();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = sa[i] - 1;
      if (sa[i] > 0 && !is_s[j]) sa[bucket[text[j]]++] = j;
    }
    bucket_ends();
    for (int32_t i = n - 1; i >= 0; --i) {
      const int32_t j = sa[i] - 1;
      if (sa[i] > 0 && is_s[j]) sa[--bucket[text[j]]] = j;
    }
  };

  // Sort the LMS substrings.
  std::fill(sa, sa + n, -1);
  bucket_ends();
  for (int32_t i = 1; i < n; ++i) {
    if (is_lms(i)) sa[--bucket[text[i]]] = i;
  }
  induce();

  // Name them in sorted order; equal substrings share a name.
  int32_t lms_count = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (is_lms(sa[i])) sa[lms_count++] = sa[i];
  }
  std::fill(sa + lms_count, sa + n, -1);
  int32_t names = 0;
  int32_t previous = -1;
  for (int32_t k = 0; k < lms_count; ++k) {
    const int32_t pos = sa[k];
    bool differ = previous < 0;
    // Needs no bounds check: the unique sentinel forces a difference before either side runs off
    // the text.
    for (int32_t d = 0; !differ; ++d) {
      if (text[pos + d] != text[previous + d] || is_s[pos + d] != is_s[previous + d]) {
        differ = true;
      } else if (d > 0 && (is_lms(pos + d) || is_lms(previous + d))) {
        break;
      }
    }
    if (differ) {
      ++names;
      previous = pos;
    }
    // LMS positions are never adjacent, so pos / 2 gives each its own slot: 3 and 5 go to 1 and 2.
    sa[lms_count + pos / 2] = names - 1;
  }
  // Packs the names at the tail in text order; going from the right, no unread name is
  // overwritten.
  for (int32_t i = n - 1, j = n - 1; i >= lms_count; --i) {
    if (sa[i] >= 0) sa[j--] = sa[i];
  }

  // Sort the LMS suffixes: recursively when names repeat.
  int32_t* reduced = sa + n - lms_count;
  if (names < lms_count) {
    // The sentinel's name, 0, is unique and comes last, so the reduced string meets the
    // precondition.
    InducedSort(reduced, sa, lms_count, names);
  } else {
    for (int32_t k = 0; k < lms_count; ++k) sa[reduced[k]] = k;
  }

  // Induce the order of all suffixes from the sorted LMS suffixes.
  for (int32_t i = 1, j = 0; i < n; ++i) {
    if (is_lms(i)) reduced[j++] = i;
  }
  // Turns indexes among the LMS suffixes back into text positions.
  for (int32_t k = 0; k < lms_count; ++k) sa[k] = reduced[sa[k]];
  std::fill(sa + lms_count, sa + n, -1);
  bucket_ends();
  // Goes from the right because a suffix's slot is never left of k; clearing first matters when
  // the slot is k itself.
  for (int32_t k = lms_count - 1; k >= 0; --k) {
    const int32_t j = sa[k];
    sa[k] = -1;
    sa[--bucket[text[j]]] = j;
  }
  induce();
}

} // namespace

std::vector<int32_t> BuildSuffixArray(std::span<const uint8_t> data) {
  const auto n = static_cast<int32_t>(data.size());
  if (n == 0) return {};
  std::vector<int32_t> text(static_cast<size_t>(n) + 1);
  // Shifting bytes to 1-256 frees 0 for the sentinel, hence the alphabet of 257.
  for (int32_t i = 0; i < n; ++i) text[i] = data[i] + 1;
  text[n] = 0;
  std::vector<int32_t> sa(static_cast<size_t>(n) + 1);
  InducedSort(text.data(), sa.data(), n + 1, 257);
  // Drop the sentinel, which sorts first.
  sa.erase(sa.begin());
  return sa;
}

std::vector<int32_t> BuildLcpArray(std::span<const uint8_t> data, std::span<const int32_t> suffix_array,
                                   std::span<const int32_t> rank) {
  const size_t n = data.size();
  std::vector<int32_t> lcp(n, 0);
  size_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto r = static_cast<size_t>(rank[i]);
    if (r == 0) {
      h = 0;
      continue;
    }
    const auto j = static_cast<size_t>(suffix_array[r - 1]);
    while (i + h < n && j + h < n && data[i + h] == data[j + h]) ++h;
    lcp[r] = static_cast<int32_t>(h);
    // Dropping the first byte costs at most one match: in "banana", "anana" shares 3 bytes with
    // "ana", so "nana" starts at 2.
    if (h > 0) --h;
  }
  return lcp;
}

} // namespace cheatsmith
