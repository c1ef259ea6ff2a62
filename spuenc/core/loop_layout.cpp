#include "spuenc/core/loop_layout.h"

#include "spuenc/core/adpcm_block.h"

#include <cmath>

namespace spuenc {

using adpcm::SAMPLES_PER_BLOCK;

LoopPoints ScaleLoop(const LoopPoints& loop, uint32_t from_rate, uint32_t to_rate) {
  if (from_rate == to_rate || from_rate == 0) return loop;
  const double ratio = static_cast<double>(to_rate) / from_rate;
  return {static_cast<int64_t>(std::llround(static_cast<double>(loop.start) * ratio)),
          static_cast<int64_t>(std::llround(static_cast<double>(loop.end) * ratio))};
}

base::Result<LoopLayout> PlaceLoop(int64_t sample_count, const LoopPoints& loop) {
  if (loop.start < 0 || loop.start >= sample_count || loop.end <= loop.start || loop.end > sample_count) {
    return base::Error(base::ErrorCode::BadValue, "loop " + std::to_string(loop.start) + ":" +
                                                      std::to_string(loop.end) + " in a sound of " +
                                                      std::to_string(sample_count) + " samples");
  }
  LoopLayout layout;
  layout.padding = (SAMPLES_PER_BLOCK - loop.start % SAMPLES_PER_BLOCK) % SAMPLES_PER_BLOCK;
  layout.start_block = static_cast<uint32_t>((loop.start + layout.padding) / SAMPLES_PER_BLOCK);
  const int64_t written = layout.padding + loop.end;
  layout.block_count = static_cast<uint32_t>((written + SAMPLES_PER_BLOCK - 1) / SAMPLES_PER_BLOCK);
  return layout;
}

std::vector<int16_t> LaidOutSamples(std::span<const int16_t> samples, const LoopPoints& loop,
                                    const LoopLayout& layout) {
  std::vector<int16_t> out(static_cast<size_t>(layout.block_count) * SAMPLES_PER_BLOCK, 0);
  const auto body = samples.first(static_cast<size_t>(loop.end));
  std::copy(body.begin(), body.end(), out.begin() + layout.padding);
  // The loop is at least one sample long, so the fill always finds one.
  int64_t from = loop.start;
  for (size_t i = static_cast<size_t>(layout.padding + loop.end); i < out.size(); ++i) {
    out[i] = samples[static_cast<size_t>(from)];
    if (++from == loop.end) from = loop.start;
  }
  return out;
}

uint8_t LoopBlockFlag(uint32_t index, const LoopLayout& layout) {
  uint8_t flag = adpcm::FLAG_REPEAT;
  if (index == layout.start_block) flag |= adpcm::FLAG_LOOP_START;
  if (index + 1 == layout.block_count) flag |= adpcm::FLAG_END;
  return flag;
}

} // namespace spuenc
