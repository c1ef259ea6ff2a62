// The encoder against a slow reference encoder kept beside these tests,
// which takes every step one at a time as the block format defines it, on
// varied and extreme signals: any faster formulation must give the same
// bytes.

#include "spuenc/core/adpcm_encoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "spuenc/tests/reference_encoder.h"

namespace {

using spuenc::test::ReferenceEncoder;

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
