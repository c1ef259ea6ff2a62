#pragma once

// The encoder for the tests: slow, one plain step after another, so that
// the real encoder can be checked against it byte for byte.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "spuenc/core/adpcm_encoder.h"

namespace spuenc::test {

inline constexpr double C0[5] = {0.0, -0.9375, -1.796875, -1.53125, -1.90625};
inline constexpr double C1[5] = {0.0, 0.0, 0.8125, 0.859375, 0.9375};

// Encodes one block of 28 samples at a time, every step spelled out as the
// block format defines it; the state runs on from block to block.
class ReferenceEncoder {
public:
  spuenc::EncodedBlock Encode(const int16_t* samples, uint8_t flag) {
    double residual[5][28];
    double best = 1e10;
    int chosen = 0;
    for (int i = 0; i < 5; ++i) {
      double peak = 0, h1 = m_h1, h2 = m_h2;
      for (int j = 0; j < 28; ++j) {
        double x = samples[j];
        if (x > 30719) x = 30719;
        if (x < -30720) x = -30720;
        const double r = x + h1 * C0[i] + h2 * C1[i];
        residual[i][j] = r;
        if (std::fabs(r) > peak) peak = std::fabs(r);
        h2 = h1;
        h1 = x;
      }
      if (peak < best) best = peak, chosen = i;
      if (best <= 7) {
        chosen = 0;
        break;
      }
    }
    m_h1 = std::clamp<double>(samples[27], -30720, 30719);
    m_h2 = std::clamp<double>(samples[26], -30720, 30719);
    const int b = static_cast<int>(best);
    int shift = 0, mask = 0x4000;
    while (shift < 12 && !(mask & (b + mask / 8))) ++shift, mask /= 2;

    int16_t values[28];
    const double scale = std::pow(2.0, shift);
    for (int j = 0; j < 28; ++j) {
      const double s0 = residual[chosen][j] + m_e1 * C0[chosen] + m_e2 * C1[chosen];
      const double product = s0 * scale;
      const int v = product > 2147483647.0    ? 2147483647
                    : product < -2147483648.0 ? INT32_MIN
                                              : static_cast<int>(product);
      int64_t q = (int64_t{v} + 2048) & ~int64_t{0xFFF};
      q = std::clamp<int64_t>(q, -32768, 32767);
      values[j] = static_cast<int16_t>(q);
      m_e2 = m_e1;
      m_e1 = static_cast<double>(q >> shift) - s0;
    }
    spuenc::EncodedBlock block;
    block[0] = static_cast<uint8_t>(chosen * 16 + shift);
    block[1] = flag;
    for (int k = 0; k < 14; ++k) {
      block[2 + k] = static_cast<uint8_t>(((values[2 * k] >> 12) & 0x0F) | ((values[2 * k + 1] >> 8) & 0xF0));
    }
    return block;
  }

private:
  double m_h1 = 0, m_h2 = 0, m_e1 = 0, m_e2 = 0;
};

} // namespace spuenc::test
