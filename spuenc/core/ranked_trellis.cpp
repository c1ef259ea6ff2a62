#include "spuenc/core/ranked_trellis.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SPUENC_RANKED_TRELLIS 1
#endif

namespace spuenc {

#ifndef SPUENC_RANKED_TRELLIS

bool RankedTrellisRuns(int) { return false; }

BlockChoice RankedTrellisSearch(const int16_t*, int, int, DecoderHistory, int, int64_t) { return {}; }

#else

namespace {

using adpcm::SAMPLES_PER_BLOCK;

constexpr int MAX_CHILDREN = 2 * RANKED_TRELLIS_MAX_WIDTH;
constexpr int64_t NO_CHILD = std::numeric_limits<int64_t>::max();

// A child's order key: its cost, then its place in the order TrellisSearch
// offers children (path by path, the nearest value before the other), so
// that ties fall as they fall there. Keys are distinct; a child that does
// not exist or passes the bound gets NO_CHILD. Costs stay below 2^37, so
// the key stays far below 2^63.
constexpr int ORDER_BITS = 5;

// counts[i] = how many keys are below keys[i].
__attribute__((target("avx2"), always_inline)) inline void CountCheaper(const int64_t* keys,
                                                                        int64_t* counts) {
  __m256i key_v[4];
  __m256i count_v[4];
  for (int q = 0; q < 4; ++q) {
    key_v[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + 4 * q));
    count_v[q] = _mm256_setzero_si256();
  }
  for (int i = 0; i < MAX_CHILDREN; ++i) {
    const __m256i other = _mm256_set1_epi64x(keys[i]);
    // Lanes whose key is above keys[i] count it (the mask is -1 there).
    for (int q = 0; q < 4; ++q)
      count_v[q] = _mm256_sub_epi64(count_v[q], _mm256_cmpgt_epi64(key_v[q], other));
  }
  for (int q = 0; q < 4; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + 4 * q), count_v[q]);
}

} // namespace

bool RankedTrellisRuns(int width) {
  static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
  return has_avx2 && width >= 1 && width <= RANKED_TRELLIS_MAX_WIDTH;
}

__attribute__((target("avx2"))) BlockChoice RankedTrellisSearch(const int16_t* input, int filter, int shift,
                                                                DecoderHistory history, int width,
                                                                int64_t give_up) {
  constexpr int W = RANKED_TRELLIS_MAX_WIDTH;
  const int step_bits = adpcm::MAX_SHIFT - shift;
  const __m256i k0 = _mm256_set1_epi32(adpcm::DECODER_K0[filter]);
  const __m256i k1 = _mm256_set1_epi32(adpcm::DECODER_K1[filter]);
  const __m256i bits = _mm256_set1_epi32(step_bits);
  const __m256i half = _mm256_set1_epi32((1 << step_bits) >> 1);
  const __m256i round = _mm256_set1_epi32(32);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i low_value = _mm256_set1_epi32(-8);
  const __m256i high_value = _mm256_set1_epi32(7);
  const __m256i low_sample = _mm256_set1_epi32(-32768);
  const __m256i high_sample = _mm256_set1_epi32(32767);
  const __m256i bound = _mm256_set1_epi64x(give_up);
  const __m256i no_child = _mm256_set1_epi64x(NO_CHILD);
  // Path p's nearest child is offered as child 2p, its other as 2p + 1.
  const __m256i nearest_order_low = _mm256_setr_epi64x(0, 2, 4, 6);
  const __m256i nearest_order_high = _mm256_setr_epi64x(8, 10, 12, 14);
  const __m256i lane_low = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i lane_high = _mm256_setr_epi64x(4, 5, 6, 7);

  const __m256i lane_index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i three = _mm256_set1_epi32(3);
  const __m256i two = _mm256_set1_epi32(2);
  const __m256i low_pair = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high_pair = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i dword_in_pair = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);

  // The paths, one per lane, cheapest first, kept in registers from
  // sample to sample (building them in memory lane by lane and loading
  // them whole stalled every sample); lanes from path_count on hold
  // nothing that is read. Costs: lanes 0-3 and 4-7.
  __m256i h1_v = _mm256_set1_epi32(history.h1);
  __m256i h2_v = _mm256_set1_epi32(history.h2);
  __m256i path_cost_v[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
  int path_count = 1;
  std::array<std::array<uint8_t, W>, SAMPLES_PER_BLOCK> parents;
  std::array<std::array<int8_t, W>, SAMPLES_PER_BLOCK> values;

  BlockChoice choice;
  choice.filter = filter;
  choice.shift = shift;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const __m256i x = _mm256_set1_epi32(input[j]);
    alignas(32) std::array<int32_t, W> h1;
    _mm256_store_si256(reinterpret_cast<__m256i*>(h1.data()), h1_v);
    const __m256i prediction = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(h1_v, k0), _mm256_mullo_epi32(h2_v, k1)), round),
        6);
    const __m256i difference = _mm256_sub_epi32(x, prediction);
    const __m256i nearest = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_srav_epi32(_mm256_add_epi32(difference, half), bits), low_value), high_value);
    const __m256i nearest_step = _mm256_sllv_epi32(nearest, bits);
    // The other value lies on the input's other side: one down where the
    // nearest step lies above the difference (mask -1, so -1 | 1 = -1),
    // else one up.
    const __m256i below = _mm256_cmpgt_epi32(nearest_step, difference);
    const __m256i other = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_add_epi32(nearest, _mm256_or_si256(below, one)), low_value), high_value);
    const __m256i same = _mm256_cmpeq_epi32(other, nearest);
    const __m256i decoded_v[2] = {
        _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(nearest_step, prediction), low_sample),
                         high_sample),
        _mm256_min_epi32(
            _mm256_max_epi32(_mm256_add_epi32(_mm256_sllv_epi32(other, bits), prediction), low_sample),
            high_sample)};

    // Children in slots: slot p the nearest child of path p, slot W + p
    // its other.
    alignas(32) std::array<int64_t, 2 * W> keys;
    alignas(32) std::array<int32_t, 2 * W> decoded;
    alignas(32) std::array<int32_t, 2 * W> child_values;
    _mm256_store_si256(reinterpret_cast<__m256i*>(decoded.data()), decoded_v[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(decoded.data() + W), decoded_v[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(child_values.data()), nearest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(child_values.data() + W), other);
    const __m256i count_v = _mm256_set1_epi64x(path_count);
    __m256i child_cost_v[2][2];
    for (int v = 0; v < 2; ++v) {
      const __m256i error = _mm256_sub_epi32(x, decoded_v[v]);
      for (int h = 0; h < 2; ++h) {
        const __m128i error_half =
            h == 0 ? _mm256_castsi256_si128(error) : _mm256_extracti128_si256(error, 1);
        const __m256i error_64 = _mm256_cvtepi32_epi64(error_half);
        const __m256i cost = _mm256_add_epi64(path_cost_v[h], _mm256_mul_epi32(error_64, error_64));
        child_cost_v[v][h] = cost;
        __m256i exists = _mm256_andnot_si256(_mm256_cmpgt_epi64(cost, bound),
                                             _mm256_cmpgt_epi64(count_v, h == 0 ? lane_low : lane_high));
        if (v == 1) {
          const __m128i same_half = h == 0 ? _mm256_castsi256_si128(same) : _mm256_extracti128_si256(same, 1);
          exists = _mm256_andnot_si256(_mm256_cvtepi32_epi64(same_half), exists);
        }
        const __m256i order =
            _mm256_add_epi64(h == 0 ? nearest_order_low : nearest_order_high, _mm256_set1_epi64x(v));
        const __m256i key = _mm256_or_si256(_mm256_slli_epi64(cost, ORDER_BITS), order);
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys.data() + W * v + 4 * h),
                           _mm256_blendv_epi8(no_child, key, exists));
      }
    }

    std::array<int64_t, 2 * W> cheaper;
    CountCheaper(keys.data(), cheaper.data());
    // The children in key order: the child in slot s is at place cheaper[s].
    std::array<uint8_t, 2 * W> ordered;
    int child_count = 0;
    for (int slot = 0; slot < 2 * W; ++slot) {
      if (keys[slot] == NO_CHILD) continue;
      ordered[cheaper[slot]] = static_cast<uint8_t>(slot);
      ++child_count;
    }
    // Survivors, cheapest first; a child whose history a cheaper survivor
    // already has is dropped, as TrellisSearch merges it. The survivors'
    // histories are held in registers, so each child is checked against
    // all of them at once, with no branch that depends on the samples
    // except the rare merge.
    __m256i survivors = _mm256_setzero_si256(); // lane k: the slot of survivor k
    __m256i next_h1_v = _mm256_setzero_si256();
    __m256i next_h2_v = _mm256_setzero_si256();
    int next_count = 0;
    for (int o = 0; o < child_count && next_count < width; ++o) {
      const int slot = ordered[o];
      const int parent = slot & (W - 1);
      const __m256i child_h1 = _mm256_set1_epi32(decoded[slot]);
      const __m256i child_h2 = _mm256_set1_epi32(h1[parent]);
      const __m256i count = _mm256_set1_epi32(next_count);
      const __m256i same_history =
          _mm256_and_si256(_mm256_cmpeq_epi32(next_h1_v, child_h1), _mm256_cmpeq_epi32(next_h2_v, child_h2));
      if (!_mm256_testz_si256(same_history, _mm256_cmpgt_epi32(count, lane_index))) continue;
      const __m256i lane = _mm256_cmpeq_epi32(lane_index, count);
      next_h1_v = _mm256_blendv_epi8(next_h1_v, child_h1, lane);
      next_h2_v = _mm256_blendv_epi8(next_h2_v, child_h2, lane);
      survivors = _mm256_blendv_epi8(survivors, _mm256_set1_epi32(slot), lane);
      parents[j][next_count] = static_cast<uint8_t>(parent);
      values[j][next_count] = static_cast<int8_t>(child_values[slot]);
      ++next_count;
    }
    if (next_count == 0) return choice; // every path costs more than the bound
    h1_v = next_h1_v;
    h2_v = next_h2_v;
    for (int h = 0; h < 2; ++h) {
      // Each 64-bit cost is two 32-bit lanes of one of four registers:
      // register slot / 4, lanes 2 (slot % 4) and the one after.
      const __m256i slot_pairs = _mm256_permutevar8x32_epi32(survivors, h == 0 ? low_pair : high_pair);
      const __m256i lanes =
          _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(slot_pairs, three), 1), dword_in_pair);
      const __m256i source = _mm256_srli_epi32(slot_pairs, 2);
      __m256i cost = _mm256_permutevar8x32_epi32(child_cost_v[0][0], lanes);
      cost = _mm256_blendv_epi8(cost, _mm256_permutevar8x32_epi32(child_cost_v[0][1], lanes),
                                _mm256_cmpeq_epi32(source, one));
      cost = _mm256_blendv_epi8(cost, _mm256_permutevar8x32_epi32(child_cost_v[1][0], lanes),
                                _mm256_cmpeq_epi32(source, two));
      cost = _mm256_blendv_epi8(cost, _mm256_permutevar8x32_epi32(child_cost_v[1][1], lanes),
                                _mm256_cmpeq_epi32(source, three));
      path_cost_v[h] = cost;
    }
    path_count = next_count;
  }

  int at = 0;
  for (int j = SAMPLES_PER_BLOCK - 1; j >= 0; --j) {
    choice.values[j] = values[j][at];
    at = parents[j][at];
  }
  choice.cost = _mm_cvtsi128_si64(_mm256_castsi256_si128(path_cost_v[0]));
  choice.end = {_mm_cvtsi128_si32(_mm256_castsi256_si128(h1_v)),
                _mm_cvtsi128_si32(_mm256_castsi256_si128(h2_v))};
  return choice;
}

#endif

} // namespace spuenc
