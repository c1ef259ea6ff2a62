#include "spuenc/core/block_search.h"

#include <algorithm>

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

struct Path {
  DecoderHistory history;
  int64_t cost = 0;
};

struct Child {
  DecoderHistory history;
  int64_t cost;
  uint8_t parent;
  int8_t value;
};

} // namespace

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
  const int step_bits = adpcm::MAX_SHIFT - shift;
  const int32_t step = 1 << step_bits;

  std::array<Path, MAX_TRELLIS_WIDTH> paths;
  int path_count = 1;
  paths[0].history = history;
  // Which path each survivor came from, and its value, per sample.
  std::array<std::array<uint8_t, MAX_TRELLIS_WIDTH>, SAMPLES_PER_BLOCK> parents;
  std::array<std::array<int8_t, MAX_TRELLIS_WIDTH>, SAMPLES_PER_BLOCK> values;
  std::array<Child, 2 * MAX_TRELLIS_WIDTH> children;
  std::array<Child*, 2 * MAX_TRELLIS_WIDTH> order;

  BlockChoice choice;
  choice.filter = filter;
  choice.shift = shift;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    int child_count = 0;
    for (int p = 0; p < path_count; ++p) {
      const Path& path = paths[p];
      const int32_t prediction = DecoderPrediction(filter, path.history);
      const int32_t difference = input[j] - prediction;
      const int nearest = NearestValue(difference, step_bits);
      // The neighbour on the other side of the input, where there is one.
      const int other = std::clamp(difference >= nearest * step ? nearest + 1 : nearest - 1, -8, 7);
      const int tried = other == nearest ? 1 : 2; // both clamped to the same end value
      for (int v = 0; v < tried; ++v) {
        const int value = v == 0 ? nearest : other;
        const int32_t decoded = Clamp16(value * step + prediction);
        const int64_t error = input[j] - decoded;
        const int64_t cost = path.cost + error * error;
        if (cost > give_up) continue;
        children[child_count++] = {
            {decoded, path.history.h1}, cost, static_cast<uint8_t>(p), static_cast<int8_t>(value)};
      }
    }
    if (child_count == 0) return choice; // every path costs more than the bound
    // Insertion sort: a few dozen children, mostly in order already. Equal
    // costs keep the order they were made in.
    for (int c = 0; c < child_count; ++c) {
      int at = c;
      while (at > 0 && order[at - 1]->cost > children[c].cost) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = &children[c];
    }
    path_count = 0;
    for (int c = 0; c < child_count && path_count < width; ++c) {
      const Child& child = *order[c];
      bool merged = false;
      for (int k = 0; k < path_count && !merged; ++k) merged = paths[k].history == child.history;
      if (merged) continue; // a cheaper path already reaches this history
      parents[j][path_count] = child.parent;
      values[j][path_count] = child.value;
      paths[path_count] = {child.history, child.cost};
      ++path_count;
    }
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
