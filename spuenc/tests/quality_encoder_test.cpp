// The -Q encoder: what it searches is what the console's decoder plays, it
// never does worse than the classic encoder, and threads change nothing.

#include "spuenc/core/adpcm_decoder.h"
#include "spuenc/core/encode_sound.h"
#include "spuenc/core/quality_encoder.h"
#include "spuenc/core/quality_run.h"
#include "spuenc/core/ranked_trellis.h"
#include "spuenc/tools/test_signals.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace spuenc_signals;
using spuenc::EncoderMode;

constexpr int RATE = 22050;

// Every kind of sound the encoder meets, short; and the inputs that push
// the decoder to its limits.
struct NamedSound {
  std::string name;
  Sound samples;
};
std::vector<NamedSound> TestSounds() {
  std::vector<NamedSound> sounds = {
      {"sweep", SineSweep(RATE, 0.5, 100, 8000, 0.5)},
      {"low tone", Tone(RATE, 0.2, 110, 0.5)},
      {"high tone", Tone(RATE, 0.2, 5000, 0.5)},
      {"quiet tone", Tone(RATE, 0.2, 440, 0.01)},
      {"full-scale tone", Tone(RATE, 0.2, 300, 1.0)},
      {"square", Square(RATE, 0.2, 220, 0.5)},
      {"white noise", WhiteNoise(RATE, 0.2, 0.5, 1)},
      {"pink noise", PinkNoise(RATE, 0.2, 0.5, 2)},
      {"drums", Drums(RATE, 0.6, 3)},
  };
  Sound extremes(28 * 20);
  for (size_t i = 0; i < extremes.size(); ++i) {
    extremes[i] = (i / 7) % 2 == 0 ? int16_t{32767} : int16_t{-32768}; // rail to rail
  }
  sounds.push_back({"rail to rail", extremes});
  sounds.push_back({"odd length", Tone(RATE, 0.01, 440, 0.3)}); // 220 samples: a padded last block
  return sounds;
}

std::vector<int16_t> Decode(const std::vector<uint8_t>& blocks) {
  auto decoded = spuenc::DecodeBlocks(blocks);
  EXPECT_TRUE(decoded.Ok());
  return decoded.Ok() ? *decoded : std::vector<int16_t>{};
}

TEST(QualityEncoder, NeverBelowTheClassicEncoder) {
  for (const NamedSound& sound : TestSounds()) {
    const auto classic = spuenc::EncodeSound(sound.samples, false, EncoderMode::Classic);
    const auto quality = spuenc::EncodeSound(sound.samples, false, EncoderMode::Quality);
    ASSERT_EQ(quality.size(), classic.size()) << sound.name;
    const double classic_snr = SnrDb(sound.samples, Decode(classic));
    const double quality_snr = SnrDb(sound.samples, Decode(quality));
    EXPECT_GE(quality_snr, classic_snr) << sound.name;
    // Flags are the classic encoder's; a filter and shift the decoder takes.
    for (size_t at = 0; at < quality.size(); at += 16) {
      EXPECT_EQ(quality[at + 1], classic[at + 1]) << sound.name << " block " << at / 16;
    }
  }
}

TEST(QualityEncoder, SkippingUnpromisingPairsCostsAlmostNothing) {
  // refine_within leaves out pairs whose nearest-value block is far dearer
  // than the best so far; against refining every pair it may lose a
  // little, never more than 0.05 dB on a sound.
  spuenc::QualitySettings every_pair;
  every_pair.refine_within = 0;
  for (const NamedSound& sound : TestSounds()) {
    const double all = SnrDb(
        sound.samples, Decode(spuenc::EncodeSound(sound.samples, false, EncoderMode::Quality, every_pair)));
    const double pruned =
        SnrDb(sound.samples, Decode(spuenc::EncodeSound(sound.samples, false, EncoderMode::Quality)));
    EXPECT_GE(pruned, all - 0.05) << sound.name;
  }
}

TEST(QualityEncoder, SilenceStaysSilent) {
  const Sound silence(28 * 3, 0);
  const auto blocks = spuenc::EncodeSound(silence, false, EncoderMode::Quality);
  EXPECT_EQ(Decode(blocks), silence);
}

TEST(QualityEncoder, SearchCostIsWhatTheDecoderPlays) {
  // The search models the decoder; if the two drifted apart, the cost it
  // minimizes would no longer be the error a listener hears.
  const Sound sound = Drums(RATE, 0.3, 7);
  spuenc::QualityEncoder encoder;
  spuenc::DecoderHistory decoder;
  for (size_t first = 0; first + 28 <= sound.size(); first += 28) {
    const auto samples = spuenc::BlockSamples(sound.data() + first, 28);
    const spuenc::BlockChoice choice = encoder.ChooseBlock(samples);
    int64_t error_sum = 0;
    for (int j = 0; j < 28; ++j) {
      const int64_t error =
          samples[j] - spuenc::DecodeSample(choice.values[j], choice.shift, choice.filter, decoder);
      error_sum += error * error;
    }
    ASSERT_EQ(choice.cost, error_sum) << "block " << first / 28;
    ASSERT_EQ(decoder, encoder.History()) << "block " << first / 28;
  }
}

TEST(QualityEncoder, TrellisNeverDearerThanNearestValues) {
  const Sound sound = PinkNoise(RATE, 0.1, 0.4, 5);
  for (int filter = 0; filter < 5; ++filter) {
    for (int shift = 0; shift <= 12; shift += 3) {
      const spuenc::DecoderHistory start{1200, -300};
      const int64_t greedy = spuenc::GreedyCost(sound.data(), filter, shift, start, spuenc::NO_COST);
      const auto narrow = spuenc::TrellisSearch(sound.data(), filter, shift, start, 1, spuenc::NO_COST);
      const auto wide = spuenc::TrellisSearch(sound.data(), filter, shift, start, 8, spuenc::NO_COST);
      EXPECT_EQ(narrow.cost, greedy) << filter << "/" << shift;
      EXPECT_LE(wide.cost, greedy) << filter << "/" << shift;
      // A bound below the cheapest path gives nothing.
      EXPECT_EQ(spuenc::TrellisSearch(sound.data(), filter, shift, start, 8, wide.cost - 1).cost,
                spuenc::NO_COST);
    }
  }
}

TEST(QualityEncoder, SideBySideCostsAreTheNearestValueCosts) {
  // GreedyCosts and ResidualPeaks run in vector lanes where the processor
  // has them; each peak must be the plain loop's and each cost
  // GreedyCost's for its pair, on quiet and loud
  // input, from calm and railed histories, for more pairs than one batch.
  Sound rails(28);
  for (size_t i = 0; i < rails.size(); ++i) rails[i] = (i / 3) % 2 == 0 ? int16_t{32767} : int16_t{-32768};
  const std::pair<std::string, Sound> inputs[] = {
      {"pink", PinkNoise(RATE, 0.01, 0.4, 5)}, {"quiet", Tone(RATE, 0.01, 440, 0.001)}, {"rails", rails}};
  const spuenc::DecoderHistory starts[] = {{0, 0}, {1200, -300}, {32767, -32768}, {-32768, -32768}};
  std::vector<spuenc::SearchPair> pairs;
  for (int filter = 0; filter < 5; ++filter) {
    for (int shift = 0; shift <= 12; ++shift) pairs.push_back({filter, shift});
  }
  for (const auto& [name, sound] : inputs) {
    for (const spuenc::DecoderHistory& start : starts) {
      std::array<int32_t, 5> peaks{};
      spuenc::ResidualPeaks(sound.data(), start, peaks);
      for (int filter = 0; filter < 5; ++filter) {
        spuenc::DecoderHistory from_input = start;
        int32_t peak = 0;
        for (int j = 0; j < 28; ++j) {
          peak = std::max(peak, std::abs(sound[j] - spuenc::DecoderPrediction(filter, from_input)));
          from_input = {sound[j], from_input.h1};
        }
        EXPECT_EQ(peaks[filter], peak) << name << " from " << start.h1 << " filter " << filter;
      }
      std::vector<int64_t> costs(pairs.size());
      spuenc::GreedyCosts(sound.data(), pairs, start, costs);
      for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(costs[i],
                  spuenc::GreedyCost(sound.data(), pairs[i].filter, pairs[i].shift, start, spuenc::NO_COST))
            << name << " from " << start.h1 << "/" << start.h2 << " filter " << pairs[i].filter << " shift "
            << pairs[i].shift;
      }
    }
  }
}

TEST(QualityEncoder, RankedTrellisIsTheOneByOneTrellis) {
  // Where the processor runs the ranked trellis, it must end on the very
  // path the one-by-one trellis ends on: every width it serves, loose and
  // tight bounds, quiet, loud and railed input, calm and railed histories.
  if (!spuenc::RankedTrellisRuns(1)) GTEST_SKIP() << "no AVX2 here: the one-by-one trellis runs";
  Sound rails(28 * 4);
  for (size_t i = 0; i < rails.size(); ++i) rails[i] = (i / 5) % 2 == 0 ? int16_t{32767} : int16_t{-32768};
  const std::pair<std::string, Sound> inputs[] = {{"pink", PinkNoise(RATE, 0.02, 0.4, 5)},
                                                  {"sweep", SineSweep(RATE, 0.02, 3000, 8000, 0.9)},
                                                  {"quiet", Tone(RATE, 0.02, 440, 0.001)},
                                                  {"rails", rails}};
  const spuenc::DecoderHistory starts[] = {{0, 0}, {1200, -300}, {32767, -32768}, {-32768, -32768}};
  for (const auto& [name, sound] : inputs) {
    for (size_t first = 0; first + 28 <= sound.size() && first < 28 * 3; first += 28) {
      for (const spuenc::DecoderHistory& start : starts) {
        for (int filter = 0; filter < 5; ++filter) {
          for (const int shift : {0, 2, 5, 8, 10, 11, 12}) {
            for (const int width : {1, 2, 3, 5, 8}) {
              const int16_t* input = sound.data() + first;
              const auto loose =
                  spuenc::TrellisSearchOneByOne(input, filter, shift, start, width, spuenc::NO_COST);
              for (const int64_t bound : {spuenc::NO_COST, loose.cost, loose.cost - 1, loose.cost / 2}) {
                const auto one = spuenc::TrellisSearchOneByOne(input, filter, shift, start, width, bound);
                const auto ranked = spuenc::RankedTrellisSearch(input, filter, shift, start, width, bound);
                const std::string row = name + " block " + std::to_string(first / 28) + " from " +
                                        std::to_string(start.h1) + " filter " + std::to_string(filter) +
                                        " shift " + std::to_string(shift) + " width " +
                                        std::to_string(width) + " bound " + std::to_string(bound);
                ASSERT_EQ(ranked.cost, one.cost) << row;
                if (one.cost == spuenc::NO_COST) continue;
                ASSERT_EQ(ranked.values, one.values) << row;
                ASSERT_EQ(ranked.end, one.end) << row;
              }
            }
          }
        }
      }
    }
  }
}

TEST(QualityEncoder, ShiftForResidual) {
  const std::pair<int32_t, int> rows[] = {{0, 12},   {8, 12},    {9, 11},    {16, 11},  {17, 10},
                                          {4096, 3}, {16384, 1}, {32768, 0}, {65535, 0}};
  for (const auto& [peak, shift] : rows) EXPECT_EQ(spuenc::ShiftForResidual(peak), shift) << peak;
}

TEST(QualityRun, ThreadsChangeNothing) {
  // Pieces of a few hundred blocks each, over sounds whose histories meet
  // soon (noise) and late or never (a loud sweep).
  for (const Sound& sound : {SineSweep(RATE, 1.2, 100, 8000, 0.5), Drums(RATE, 1.2, 9)}) {
    const size_t blocks = sound.size() / 28;
    const auto samples = std::span(sound).first(blocks * 28);
    std::vector<uint8_t> serial;
    spuenc::QualityEncoder one;
    for (size_t b = 0; b < blocks; ++b) {
      const auto block = one.EncodeBlock(spuenc::BlockSamples(samples.data() + b * 28, 28), 0);
      serial.insert(serial.end(), block.begin(), block.end());
    }
    for (int threads : {1, 2, 3, 7}) {
      spuenc::QualityEncoder encoder;
      std::vector<uint8_t> out(blocks * 16);
      // Two runs back to back, as the program feeds its chunks.
      const size_t half = blocks / 2 * 28;
      ASSERT_TRUE(spuenc::EncodeQualityRun(encoder, samples.first(half), threads, out).Ok());
      ASSERT_TRUE(spuenc::EncodeQualityRun(encoder, samples.subspan(half), threads,
                                           std::span(out).subspan(half / 28 * 16))
                      .Ok());
      EXPECT_EQ(out, serial) << threads << " threads";
      EXPECT_EQ(encoder.History(), one.History()) << threads << " threads";
    }
  }
}

TEST(QualityRun, RefusesPartsOfBlocks) {
  spuenc::QualityEncoder encoder;
  const Sound sound(56, 100);
  std::vector<uint8_t> out(32, 0xAA);
  const auto partial = spuenc::EncodeQualityRun(encoder, std::span(sound).first(30), 2, out);
  ASSERT_FALSE(partial.Ok());
  EXPECT_EQ(partial.Failure().Code(), base::ErrorCode::BadValue);
  EXPECT_EQ(partial.Failure().Message(),
            "quality run: expected whole blocks of 28 samples, found 30 samples");
  const auto small = spuenc::EncodeQualityRun(encoder, sound, 2, std::span(out).first(31));
  ASSERT_FALSE(small.Ok());
  EXPECT_EQ(small.Failure().Message(), "quality run: expected room for 32 bytes, found 31");
  EXPECT_EQ(out, std::vector<uint8_t>(32, 0xAA));
}

} // namespace
