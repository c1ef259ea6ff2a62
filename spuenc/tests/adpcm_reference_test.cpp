// The encoder against a slow transcription of its algorithm, step by step
// as the format defines it, on varied and extreme signals: any faster
// formulation must give the same bytes.

#include "spuenc/core/adpcm_encoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr double C0[5] = {0.0, -0.9375, -1.796875, -1.53125, -1.90625};
constexpr double C1[5] = {0.0, 0.0, 0.8125, 0.859375, 0.9375};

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

TEST(AdpcmReference, SameBytesOnVariedSignals) {
  std::mt19937 random(7);
  std::vector<int16_t> sound;
  // Each stretch of 40 blocks is one kind of signal; the state runs on
  // across the changes, which is where feedback faults show.
  for (int stretch = 0; stretch < 60; ++stretch) {
    for (int i = 0; i < 40 * 28; ++i) {
      const int n = stretch * 40 * 28 + i;
      int v = 0;
      switch (stretch % 7) {
      case 0:
        v = static_cast<int>(random() % 65536) - 32768;
        break; // full-scale noise
      case 1:
        v = (n / 5) % 2 ? 32767 : -32768;
        break; // square wave
      case 2:
        v = static_cast<int>(random() % 15) - 7;
        break; // near silence
      case 3:
        v = static_cast<int>(24000 * std::sin(n * 0.002 * (1 + stretch % 5)));
        break; // slow tone
      case 4:
        v = 448 + static_cast<int>(random() % 3);
        break; // small-peak stops
      case 5:
        v = static_cast<int>(30000 * std::sin(n * 1.3)) + static_cast<int>(random() % 4001) - 2000;
        break;
      case 6:
        v = (n % 28 == 0) ? 32767 : 0;
        break; // clicks
      }
      sound.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
    }
  }
  spuenc::AdpcmEncoder encoder;
  ReferenceEncoder reference;
  for (size_t b = 0; b < sound.size() / 28; ++b) {
    const int16_t* samples = sound.data() + 28 * b;
    const auto expected = reference.Encode(samples, 2);
    const auto actual = encoder.EncodeBlock(spuenc::BlockSamples(samples, 28), 2);
    ASSERT_EQ(actual, expected) << "block " << b;
  }
}

} // namespace
