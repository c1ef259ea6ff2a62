#include "spuenc/core/quality_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace spuenc {
namespace {

using adpcm::FILTER_COUNT;
using adpcm::MAX_SHIFT;
using adpcm::SAMPLES_PER_BLOCK;

// Every shift of every filter, the most QualitySettings can ask for.
constexpr int MAX_PAIRS = FILTER_COUNT * (MAX_SHIFT + 1);

struct Candidate {
  int64_t cost;
  int filter;
  int shift;
};

} // namespace

int ShiftForResidual(int32_t peak) {
  int shift = MAX_SHIFT;
  while (shift > 0 && (8 << (MAX_SHIFT - shift)) < peak) --shift;
  return shift;
}

BlockChoice QualityEncoder::ChooseBlock(BlockSamples samples) {
  const int16_t* input = samples.data();
  // The cheapest pairs so far, cheapest first; ties keep the pair tried
  // first (lower filter, then lower shift), so the order is fixed.
  const int kept = std::clamp(m_settings.refined, 1, MAX_REFINED);
  std::array<Candidate, MAX_REFINED> candidates;
  int count = 0;
  // Every filter's shifts, costed side by side (GreedyCosts), then ranked
  // in the order they are listed.
  std::array<SearchPair, MAX_PAIRS> pairs;
  int pair_count = 0;
  std::array<int32_t, FILTER_COUNT> peaks;
  ResidualPeaks(input, m_history, peaks);
  for (int filter = 0; filter < FILTER_COUNT; ++filter) {
    const int own = ShiftForResidual(peaks[filter]);
    const int low = std::max(0, own - m_settings.shifts_below);
    const int high = std::min(MAX_SHIFT, own + m_settings.shifts_above);
    for (int shift = low; shift <= high; ++shift) pairs[pair_count++] = {filter, shift};
  }
  std::array<int64_t, MAX_PAIRS> costs;
  GreedyCosts(input, std::span(pairs).first(pair_count), m_history, costs);
  for (int i = 0; i < pair_count; ++i) {
    const int64_t cost = costs[i];
    // A pair no cheaper than every kept one is not kept.
    if (count == kept && cost >= candidates[count - 1].cost) continue;
    int at = count < kept ? count++ : count - 1;
    while (at > 0 && candidates[at - 1].cost > cost) {
      candidates[at] = candidates[at - 1];
      --at;
    }
    candidates[at] = {cost, pairs[i].filter, pairs[i].shift};
  }

  BlockChoice best;
  const int refined = count;
  for (int c = 0; c < refined; ++c) {
    // See QualitySettings::refine_within.
    if (c > 0 && m_settings.refine_within > 0 && best.cost != NO_COST &&
        candidates[c].cost / m_settings.refine_within > best.cost) {
      continue;
    }
    // Nothing dearer than the best nearest-value block is worth finishing.
    const int64_t bound = std::min(best.cost, candidates[0].cost);
    BlockChoice trial = TrellisSearch(input, candidates[c].filter, candidates[c].shift, m_history,
                                      m_settings.trellis_width, bound);
    if (trial.cost < best.cost) best = trial;
  }
  if (best.cost == NO_COST) {
    // A trellis may lose the nearest-value path on the way and end dearer
    // than it; then that path itself (a trellis of width 1) is taken.
    best = TrellisSearch(input, candidates[0].filter, candidates[0].shift, m_history, 1, NO_COST);
  }
  m_history = best.end;
  return best;
}

EncodedBlock QualityEncoder::EncodeBlock(BlockSamples samples, uint8_t flag) {
  const BlockChoice choice = ChooseBlock(samples);
  QuantizedBlock values;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) values[j] = static_cast<int16_t>(choice.values[j] * 4096);
  return PackBlock(choice.filter, choice.shift, flag, values);
}

} // namespace spuenc
