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

// The 16-bit quantized value of level k: k * 4096, and 32767 for k = 8
// (32767 is no multiple of 4096; its top four bits still read 7).
constexpr int32_t LevelValue(int k) { return k >= 8 ? 32767 : k * 4096; }

// The largest |x[j+2] + x[j+1] * c0 + x[j] * c1| over the block, kept in
// four lanes so the compiler can run them side by side.
double ResidualPeak(const double* x, double c0, double c1) {
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  for (int j = 0; j < SAMPLES_PER_BLOCK; j += 4) {
    for (int k = 0; k < 4; ++k) {
      const double r = std::fabs(x[j + k + 2] + x[j + k + 1] * c0 + x[j + k] * c1);
      lanes[k] = r > lanes[k] ? r : lanes[k];
    }
  }
  const double a = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
  const double b = lanes[2] > lanes[3] ? lanes[2] : lanes[3];
  return a > b ? a : b;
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
  // x[0] and x[1] are the two samples before the block, x[2 + j] sample j.
  alignas(32) std::array<double, SAMPLES_PER_BLOCK + 2> x;
  x[0] = m_history2;
  x[1] = m_history1;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    int value = samples[j];
    if (value > CLIP_HIGH) value = CLIP_HIGH;
    if (value < CLIP_LOW) value = CLIP_LOW;
    x[j + 2] = value;
  }

  double best = NO_PEAK_YET;
  int chosen = 0;
  for (int i = 0; i < FILTER_COUNT; ++i) {
    const double peak = ResidualPeak(x.data(), ENCODER_FILTERS[i].c0, ENCODER_FILTERS[i].c1);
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

  m_history1 = x[SAMPLES_PER_BLOCK + 1];
  m_history2 = x[SAMPLES_PER_BLOCK];

  FilterAndShift result;
  result.filter = chosen;
  result.shift = ShiftForPeak(static_cast<int32_t>(best));
  const double c0 = ENCODER_FILTERS[chosen].c0;
  const double c1 = ENCODER_FILTERS[chosen].c1;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) result.residuals[j] = x[j + 2] + x[j + 1] * c0 + x[j] * c1;
  return result;
}

QuantizedBlock AdpcmEncoder::QuantizeBlock(const Residuals& residuals, int filter, int shift) {
  const double c0 = ENCODER_FILTERS[filter].c0;
  const double c1 = ENCODER_FILTERS[filter].c1;
  const double scale = static_cast<double>(1 << shift);
  // Scaling by a power of two is exact and commutes with rounding, so
  // (r * scale + e1 * c0 * scale) + e2 * c1 * scale is bit for bit
  // s0 * scale; computing it beside s0 keeps one multiply off the feedback
  // loop, which bounds the encoder's speed.
  const double c0_scaled = c0 * scale;
  const double c1_scaled = c1 * scale;
  // The quantized value is a level k * 4096, k = -8..7, or 32767 for the
  // levels above (k = 8 here). The error feedback needs (q >> shift) back
  // as a double: one table per block instead of a conversion per sample.
  std::array<double, 17> level_back;
  for (int k = -8; k <= 8; ++k) level_back[k + 8] = static_cast<double>(LevelValue(k) >> shift);

  QuantizedBlock out;
  double e1 = m_error1;
  double e2 = m_error2;
  for (int j = 0; j < SAMPLES_PER_BLOCK; ++j) {
    const double s0 = residuals[j] + e1 * c0 + e2 * c1;
    const double scaled = residuals[j] * scale + e1 * c0_scaled + e2 * c1_scaled;
    // Round to the nearest multiple of 4096, halves upward, and saturate.
    int64_t k = (int64_t{TruncateToInt32(scaled)} + 2048) >> 12;
    k = k < -8 ? -8 : k;
    k = k > 8 ? 8 : k;
    out[j] = static_cast<int16_t>(LevelValue(static_cast<int>(k)));
    e2 = e1;
    e1 = level_back[k + 8] - s0;
  }
  m_error1 = e1;
  m_error2 = e2;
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
