#include "spuenc/core/adpcm_encoder.h"

#include <cmath>
#include <limits>

namespace spuenc {
namespace {

using adpcm::ENCODER_FILTERS;
using adpcm::FILTER_COUNT;
using adpcm::SAMPLES_PER_BLOCK;

constexpr double NO_PEAK_YET = 1e10;
// A residual peak at or below this is predicted well enough by any filter
// that the search stops and filter 0 is taken.
constexpr double SMALL_PEAK = 7.0;

// Truncation toward zero to a 32-bit integer. Values outside the range
// (only reachable when the noise feedback runs away on extreme input)
// saturate instead of wrapping, so they quantize to the matching extreme.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

} // namespace

int ShiftForPeak(int32_t b) {
  int shift = 0;
  int32_t mask = 0x4000;
  while (shift < adpcm::MAX_SHIFT) {
    if ((mask & (b + mask / 8)) != 0) break;
    ++shift;
    mask /= 2;
  }
  return shift;
}

FilterAndShift AdpcmEncoder::SelectFilterAndShift(BlockSamples samples) {
  std::array<double, SAMPLES_PER_BLOCK> clipped;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    int x = samples[j];
    if (x > CLIP_HIGH) x = CLIP_HIGH;
    if (x < CLIP_LOW) x = CLIP_LOW;
    clipped[j] = x;
  }

  std::array<Residuals, FILTER_COUNT> trial;
  double best = NO_PEAK_YET;
  int chosen = 0;
  for (int i = 0; i < FILTER_COUNT; ++i) {
    const double c0 = ENCODER_FILTERS[i].c0;
    const double c1 = ENCODER_FILTERS[i].c1;
    double peak = 0.0;
    double h1 = m_history1;
    double h2 = m_history2;
    for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
      const double x = clipped[j];
      const double r = x + h1 * c0 + h2 * c1;
      trial[i][j] = r;
      if (std::fabs(r) > peak) peak = std::fabs(r);
      h2 = h1;
      h1 = x;
    }
    if (peak < best) {
      best = peak;
      chosen = i;
    }
    if (best <= SMALL_PEAK) {
      // The shift below still comes from this small peak, while the
      // residuals are filter 0's: the clipped samples themselves.
      chosen = 0;
      break;
    }
  }

  m_history1 = clipped[SAMPLES_PER_BLOCK - 1];
  m_history2 = clipped[SAMPLES_PER_BLOCK - 2];

  FilterAndShift result;
  result.filter = chosen;
  result.shift = ShiftForPeak(static_cast<int32_t>(best));
  result.residuals = trial[chosen];
  return result;
}

QuantizedBlock AdpcmEncoder::QuantizeBlock(const Residuals& residuals, int filter, int shift) {
  const double c0 = ENCODER_FILTERS[filter].c0;
  const double c1 = ENCODER_FILTERS[filter].c1;
  const double scale = static_cast<double>(1 << shift);
  QuantizedBlock out;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const double s0 = residuals[j] + m_error1 * c0 + m_error2 * c1;
    const int64_t v = TruncateToInt32(s0 * scale);
    // Round to the nearest multiple of 4096, halves upward.
    int64_t q = (v + 2048) & ~int64_t{0xFFF};
    if (q > 32767) q = 32767;
    if (q < -32768) q = -32768;
    out[j] = static_cast<int16_t>(q);
    m_error2 = m_error1;
    m_error1 = static_cast<double>(q >> shift) - s0;
  }
  return out;
}

EncodedBlock PackBlock(int filter, int shift, uint8_t flag, const QuantizedBlock& values) {
  EncodedBlock block;
  block[0] = static_cast<uint8_t>(filter * 16 + shift);
  block[1] = flag;
  for (int k = 0; k < adpcm::SAMPLES_PER_BLOCK / 2; ++k) {
    const int low = (values[2 * k] >> 12) & 0x0F;
    const int high = (values[2 * k + 1] >> 8) & 0xF0;
    block[2 + k] = static_cast<uint8_t>(low | high);
  }
  return block;
}

EncodedBlock AdpcmEncoder::EncodeBlock(BlockSamples samples, uint8_t flag) {
  const FilterAndShift choice = SelectFilterAndShift(samples);
  const QuantizedBlock values = QuantizeBlock(choice.residuals, choice.filter, choice.shift);
  return PackBlock(choice.filter, choice.shift, flag, values);
}

uint8_t BlockFlag(uint32_t index, int64_t remaining_before, bool loop) {
  const bool last = remaining_before <= adpcm::SAMPLES_PER_BLOCK;
  if (index == 0) {
    // A sound of one block is its own first and last block: it carries the
    // end mark too (and, looped, marks itself as the loop start: 7), so a
    // player never runs past it into whatever follows in memory.
    if (last) return loop ? (adpcm::FLAG_LOOP_START | adpcm::FLAG_REPEAT | adpcm::FLAG_END) : adpcm::FLAG_END;
    return loop ? (adpcm::FLAG_LOOP_START | adpcm::FLAG_REPEAT) : 0;
  }
  if (last) return loop ? (adpcm::FLAG_REPEAT | adpcm::FLAG_END) : adpcm::FLAG_END;
  return loop ? adpcm::FLAG_REPEAT : 0;
}

} // namespace spuenc
