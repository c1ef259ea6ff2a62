#include "spuenc/core/block_search.h"

#include "spuenc/core/ranked_trellis.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SPUENC_HAVE_AVX2_PATH 1
#endif

namespace spuenc {
namespace {

using adpcm::SAMPLES_PER_BLOCK;

int32_t Clamp16(int32_t value) { return std::clamp(value, int32_t{-32768}, int32_t{32767}); }

// The value -8..7 whose step lies nearest `difference` (halves upward),
// for steps of 2^step_bits.
int NearestValue(int32_t difference, int step_bits) {
  const int32_t half = (1 << step_bits) >> 1;
  return std::clamp((difference + half) >> step_bits, int32_t{-8}, int32_t{7});
}

struct Child {
  DecoderHistory history;
  int64_t cost;
  uint8_t parent;
  int8_t value;
};

#ifdef SPUENC_HAVE_AVX2_PATH
constexpr int AVX2_LANES = 8;

// GreedyCost's steps in eight 32-bit lanes, two registers of them. Every
// intermediate fits 32 bits (|prediction| < 2^17, |error| < 2^16); each
// squared error is summed in doubles, exact below 2^53 (a block sums at
// most 28 * 2^32).
__attribute__((target("avx2"))) void GreedyCosts16(const int16_t* input, const SearchPair* pairs, int count,
                                                   DecoderHistory history, int64_t* costs) {
  alignas(32) int32_t k0[2 * AVX2_LANES] = {};
  alignas(32) int32_t k1[2 * AVX2_LANES] = {};
  alignas(32) int32_t bits[2 * AVX2_LANES] = {};
  for (int i = 0; i < count; ++i) {
    k0[i] = adpcm::DECODER_K0[pairs[i].filter];
    k1[i] = adpcm::DECODER_K1[pairs[i].filter];
    bits[i] = adpcm::MAX_SHIFT - pairs[i].shift;
  }
  __m256i k0_v[2];
  __m256i k1_v[2];
  __m256i bits_v[2];
  __m256i half_v[2];
  __m256i h1_v[2];
  __m256i h2_v[2];
  __m256d sum_v[4];
  const __m256i one = _mm256_set1_epi32(1);
  for (int r = 0; r < 2; ++r) {
    k0_v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(k0 + r * AVX2_LANES));
    k1_v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(k1 + r * AVX2_LANES));
    bits_v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bits + r * AVX2_LANES));
    half_v[r] = _mm256_srli_epi32(_mm256_sllv_epi32(one, bits_v[r]), 1);
    h1_v[r] = _mm256_set1_epi32(history.h1);
    h2_v[r] = _mm256_set1_epi32(history.h2);
    sum_v[2 * r] = _mm256_setzero_pd();
    sum_v[2 * r + 1] = _mm256_setzero_pd();
  }
  const __m256i round = _mm256_set1_epi32(32);
  const __m256i low_value = _mm256_set1_epi32(-8);
  const __m256i high_value = _mm256_set1_epi32(7);
  const __m256i low_sample = _mm256_set1_epi32(-32768);
  const __m256i high_sample = _mm256_set1_epi32(32767);
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const __m256i x = _mm256_set1_epi32(input[j]);
    for (int r = 0; r < 2; ++r) {
      const __m256i sum =
          _mm256_add_epi32(_mm256_mullo_epi32(h1_v[r], k0_v[r]), _mm256_mullo_epi32(h2_v[r], k1_v[r]));
      const __m256i prediction = _mm256_srai_epi32(_mm256_add_epi32(sum, round), 6);
      const __m256i difference = _mm256_sub_epi32(x, prediction);
      __m256i value = _mm256_srav_epi32(_mm256_add_epi32(difference, half_v[r]), bits_v[r]);
      value = _mm256_min_epi32(_mm256_max_epi32(value, low_value), high_value);
      __m256i decoded = _mm256_add_epi32(_mm256_sllv_epi32(value, bits_v[r]), prediction);
      decoded = _mm256_min_epi32(_mm256_max_epi32(decoded, low_sample), high_sample);
      const __m256i error = _mm256_sub_epi32(x, decoded);
      const __m256d error_low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(error));
      const __m256d error_high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(error, 1));
      sum_v[2 * r] = _mm256_add_pd(sum_v[2 * r], _mm256_mul_pd(error_low, error_low));
      sum_v[2 * r + 1] = _mm256_add_pd(sum_v[2 * r + 1], _mm256_mul_pd(error_high, error_high));
      h2_v[r] = h1_v[r];
      h1_v[r] = decoded;
    }
  }
  alignas(32) double sums[4 * 4];
  for (int q = 0; q < 4; ++q) _mm256_store_pd(sums + 4 * q, sum_v[q]);
  for (int i = 0; i < count; ++i) costs[i] = static_cast<int64_t>(sums[i]);
}

// ResidualPeaks' AVX2 path: the predictions come from the input itself,
// so every sample's residual is known at once; eight samples to a
// register, the block (28) in four registers, the last half empty.
__attribute__((target("avx2"))) void ResidualPeaksAvx2(const int16_t* input, DecoderHistory history,
                                                       std::span<int32_t, adpcm::FILTER_COUNT> peaks) {
  // before[k] is the sample k - 2 of the block: the history, then the input.
  alignas(32) std::array<int32_t, SAMPLES_PER_BLOCK + 2 + 4> before{};
  before[0] = history.h2;
  before[1] = history.h1;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) before[j + 2] = input[j];
  const __m256i round = _mm256_set1_epi32(32);
  for (int filter = 0; filter < adpcm::FILTER_COUNT; ++filter) {
    const __m256i k0 = _mm256_set1_epi32(adpcm::DECODER_K0[filter]);
    const __m256i k1 = _mm256_set1_epi32(adpcm::DECODER_K1[filter]);
    __m256i peak = _mm256_setzero_si256();
    for (int j = 0; j < SAMPLES_PER_BLOCK; j += AVX2_LANES) {
      const __m256i two_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before.data() + j));
      const __m256i one_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before.data() + j + 1));
      const __m256i sample = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before.data() + j + 2));
      const __m256i prediction =
          _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(one_before, k0),
                                                              _mm256_mullo_epi32(two_before, k1)),
                                             round),
                            6);
      __m256i residual = _mm256_abs_epi32(_mm256_sub_epi32(sample, prediction));
      if (j + AVX2_LANES > SAMPLES_PER_BLOCK) {
        // Lanes past the block's end hold no sample.
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(SAMPLES_PER_BLOCK - j),
                                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        residual = _mm256_and_si256(residual, inside);
      }
      peak = _mm256_max_epi32(peak, residual);
    }
    alignas(32) std::array<int32_t, AVX2_LANES> lanes;
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.data()), peak);
    peaks[filter] = *std::max_element(lanes.begin(), lanes.end());
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

} // namespace

void ResidualPeaks(const int16_t* input, DecoderHistory history,
                   std::span<int32_t, adpcm::FILTER_COUNT> peaks) {
#ifdef SPUENC_HAVE_AVX2_PATH
  if (HasAvx2()) {
    ResidualPeaksAvx2(input, history, peaks);
    return;
  }
#endif
  for (int filter = 0; filter < adpcm::FILTER_COUNT; ++filter) {
    DecoderHistory from_input = history;
    int32_t peak = 0;
    for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
      peak = std::max(peak, std::abs(input[j] - DecoderPrediction(filter, from_input)));
      from_input.h2 = from_input.h1;
      from_input.h1 = input[j];
    }
    peaks[filter] = peak;
  }
}

void GreedyCosts(const int16_t* input, std::span<const SearchPair> pairs, DecoderHistory history,
                 std::span<int64_t> costs) {
  size_t done = 0;
#ifdef SPUENC_HAVE_AVX2_PATH
  if (HasAvx2()) {
    for (; done < pairs.size(); done += 2 * AVX2_LANES) {
      const int count = static_cast<int>(std::min<size_t>(2 * AVX2_LANES, pairs.size() - done));
      GreedyCosts16(input, pairs.data() + done, count, history, costs.data() + done);
    }
  }
#endif
  for (; done < pairs.size(); ++done) {
    costs[done] = GreedyCost(input, pairs[done].filter, pairs[done].shift, history, NO_COST);
  }
}

int64_t GreedyCost(const int16_t* input, int filter, int shift, DecoderHistory history, int64_t give_up) {
  const int step_bits = adpcm::MAX_SHIFT - shift;
  int64_t cost = 0;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const int32_t prediction = DecoderPrediction(filter, history);
    const int value = NearestValue(input[j] - prediction, step_bits);
    const int32_t decoded = Clamp16(value * (1 << step_bits) + prediction);
    const int64_t error = input[j] - decoded;
    cost += error * error;
    if (cost > give_up) return NO_COST;
    history.h2 = history.h1;
    history.h1 = decoded;
  }
  return cost;
}

BlockChoice TrellisSearch(const int16_t* input, int filter, int shift, DecoderHistory history, int width,
                          int64_t give_up) {
  width = std::clamp(width, 1, MAX_TRELLIS_WIDTH);
  if (RankedTrellisRuns(width)) return RankedTrellisSearch(input, filter, shift, history, width, give_up);
  return TrellisSearchOneByOne(input, filter, shift, history, width, give_up);
}

BlockChoice TrellisSearchOneByOne(const int16_t* input, int filter, int shift, DecoderHistory history,
                                  int width, int64_t give_up) {
  width = std::clamp(width, 1, MAX_TRELLIS_WIDTH);
  const int step_bits = adpcm::MAX_SHIFT - shift;
  const int32_t step = 1 << step_bits;
  const int32_t k0 = adpcm::DECODER_K0[filter];
  const int32_t k1 = adpcm::DECODER_K1[filter];

  // The survivors of the last sample, cheapest first, and those of the
  // sample being extended; the two swap roles every sample.
  std::array<Child, MAX_TRELLIS_WIDTH> buffer_a;
  std::array<Child, MAX_TRELLIS_WIDTH> buffer_b;
  Child* paths = buffer_a.data();
  Child* next = buffer_b.data();
  int path_count = 1;
  paths[0] = {history, 0, 0, 0};
  // Which path each survivor came from, and its value, per sample.
  std::array<std::array<uint8_t, MAX_TRELLIS_WIDTH>, SAMPLES_PER_BLOCK> parents;
  std::array<std::array<int8_t, MAX_TRELLIS_WIDTH>, SAMPLES_PER_BLOCK> values;

  BlockChoice choice;
  choice.filter = filter;
  choice.shift = shift;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const int32_t x = input[j];
    int next_count = 0;
    // One bit for the low six bits of every decoded sample that entered
    // `next`: a child whose bit is clear shares no survivor's history, so
    // the search for one is skipped. Bits of survivors pushed out stay
    // set, which only costs a search.
    uint64_t entered = 0;
    // Keeps `child` if it is among the `width` cheapest so far; of two
    // children with the same history only the cheaper lives on (the
    // earlier one when they cost the same).
    const auto offer = [&](int32_t decoded, int32_t h2, int64_t cost, int parent, int value) {
      if (cost > give_up) return;
      if (next_count == width && cost >= next[next_count - 1].cost) return;
      const uint64_t bit = uint64_t{1} << (decoded & 63);
      if ((entered & bit) != 0) {
        for (int k = 0; k < next_count; ++k) {
          if (next[k].history.h1 != decoded || next[k].history.h2 != h2) continue;
          if (next[k].cost <= cost) return;
          std::copy(next + k + 1, next + next_count, next + k);
          --next_count;
          break;
        }
      }
      entered |= bit;
      int at = next_count < width ? next_count++ : next_count - 1;
      while (at > 0 && next[at - 1].cost > cost) {
        next[at] = next[at - 1];
        --at;
      }
      next[at] = {{decoded, h2}, cost, static_cast<uint8_t>(parent), static_cast<int8_t>(value)};
    };
    for (int p = 0; p < path_count; ++p) {
      const Child& path = paths[p];
      // The paths come cheapest first and a child costs at least its
      // path: once the survivors are full and the dearest of them costs
      // no more than this path, no child of it or of a later path enters.
      if (next_count == width && path.cost >= next[width - 1].cost) break;
      const int32_t prediction = (path.history.h1 * k0 + path.history.h2 * k1 + 32) >> 6;
      const int32_t difference = x - prediction;
      const int nearest = NearestValue(difference, step_bits);
      const int32_t decoded = Clamp16(nearest * step + prediction);
      const int64_t error = x - decoded;
      offer(decoded, path.history.h1, path.cost + error * error, p, nearest);
      // The neighbour on the other side of the input, where there is one
      // (both clamped to the same end value: none).
      const int other = std::clamp(difference >= nearest * step ? nearest + 1 : nearest - 1, -8, 7);
      if (other != nearest) {
        const int32_t other_decoded = Clamp16(other * step + prediction);
        const int64_t other_error = x - other_decoded;
        offer(other_decoded, path.history.h1, path.cost + other_error * other_error, p, other);
      }
    }
    if (next_count == 0) return choice; // every path costs more than the bound
    for (int k = 0; k < next_count; ++k) {
      parents[j][k] = next[k].parent;
      values[j][k] = next[k].value;
    }
    std::swap(paths, next);
    path_count = next_count;
  }

  // paths[0] is the cheapest: walk back from it.
  int at = 0;
  for (int j = SAMPLES_PER_BLOCK - 1; j >= 0; --j) {
    choice.values[j] = values[j][at];
    at = parents[j][at];
  }
  choice.cost = paths[0].cost;
  choice.end = paths[0].history;
  return choice;
}

} // namespace spuenc
