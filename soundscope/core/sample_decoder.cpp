#include "soundscope/core/sample_decoder.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "spuenc/core/adpcm_block.h"

namespace soundscope {
namespace {

using adpcm::BLOCK_BYTES;
using adpcm::SAMPLES_PER_BLOCK;

struct DecoderFilter {
  double c0;
  double c1;
};

// The encoder's filters with the signs reversed: prediction = c0 * h1 + c1 * h2.
constexpr std::array<DecoderFilter, adpcm::FILTER_COUNT> MakeDecoderFilters() {
  std::array<DecoderFilter, adpcm::FILTER_COUNT> filters{};
  for (size_t i = 0; i < filters.size(); ++i)
    filters[i] = {-adpcm::ENCODER_FILTERS[i].c0, -adpcm::ENCODER_FILTERS[i].c1};
  return filters;
}
constexpr std::array<DecoderFilter, adpcm::FILTER_COUNT> DECODER_FILTERS = MakeDecoderFilters();

#if defined(__SSE2__)
// Branch-free: a clamp by comparison would branch, and decoded sound clips
// often enough for mispredictions to cost more than the whole chain. The
// conversion rounds by the current rounding mode, which is to nearest with
// halves to even unless a program changes it.
inline int16_t RoundAndClamp(double v) {
  __m128d x = _mm_set_sd(v);
  x = _mm_max_sd(x, _mm_set_sd(-32768.0));
  x = _mm_min_sd(x, _mm_set_sd(32767.0));
  return static_cast<int16_t>(_mm_cvtsd_si32(x));
}
#else
// 1.5 * 2^52: adding and subtracting it leaves a double rounded to an
// integer, halves to even, for any value of magnitude below 2^51.
constexpr double ROUNDING_BIAS = 6755399441055744.0;

inline int16_t RoundAndClamp(double v) {
  // Clamping first keeps the value small for the rounding trick; a value
  // between 32767 and 32767.5 would round to 32767 anyway.
  double c = v < -32768.0 ? -32768.0 : v;
  c = c > 32767.0 ? 32767.0 : c;
  const double r = (c + ROUNDING_BIAS) - ROUNDING_BIAS;
  return static_cast<int16_t>(r);
}
#endif

} // namespace

void DecodeBlock(const uint8_t* block, DecoderState& state, int16_t* out) {
  const int filter = adpcm::BlockFilter(block[0]);
  const int shift = adpcm::BlockShift(block[0]);
  const DecoderFilter f = filter < adpcm::FILTER_COUNT ? DECODER_FILTERS[filter] : DECODER_FILTERS[0];
  // Each byte holds two values, the low nibble first; (nibble << 12) as a
  // 16-bit number, arithmetically shifted right, is the scaled value. The
  // scaling is off the chain from value to value, so it overlaps with it.
  double h1 = state.h1;
  double h2 = state.h2;
  for (int k = 0; k < SAMPLES_PER_BLOCK / 2; ++k) {
    const uint8_t byte = block[2 + k];
    const double d0 = static_cast<int16_t>(byte << 12) >> shift;
    const double d1 = static_cast<int16_t>((byte & 0xF0) << 8) >> shift;
    double v = f.c0 * h1 + f.c1 * h2 + d0;
    h2 = h1;
    h1 = v;
    out[2 * k] = RoundAndClamp(v);
    v = f.c0 * h1 + f.c1 * h2 + d1;
    h2 = h1;
    h1 = v;
    out[2 * k + 1] = RoundAndClamp(v);
  }
  state.h1 = h1;
  state.h2 = h2;
}

DecodedSample DecodeSample(std::span<const uint8_t> memory, uint32_t start, std::span<int16_t> out) {
  DecodedSample result;
  DecoderState state;
  size_t p = start;
  for (;;) {
    if (p >= memory.size() || memory.size() - p < BLOCK_BYTES) {
      result.stop = DecodeStop::EndOfMemory;
      break;
    }
    if (out.size() - result.samples < static_cast<size_t>(SAMPLES_PER_BLOCK)) {
      result.stop = DecodeStop::BufferFull;
      break;
    }
    const uint8_t* block = memory.data() + p;
    const uint8_t flag = block[1];
    const bool end = (flag & adpcm::FLAG_END) != 0;
    if (!end && (flag & adpcm::FLAG_LOOP_START) != 0) result.loop_start = result.samples;
    DecodeBlock(block, state, out.data() + result.samples);
    result.samples += SAMPLES_PER_BLOCK;
    p += BLOCK_BYTES;
    if (end) return result;
  }
  result.loop_start.reset();
  return result;
}

} // namespace soundscope
