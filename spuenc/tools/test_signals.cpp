#include "spuenc/tools/test_signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace spuenc_signals {
namespace {

constexpr double FULL_SCALE = 32767.0;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

size_t Count(int rate, double seconds) { return static_cast<size_t>(seconds * rate); }

int16_t ToSample(double value) {
  return static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

// A uniform number in [-1, 1) from the generator's raw 32 bits (the
// standard's distributions may differ between libraries; this does not).
double Uniform(std::mt19937& generator) { return generator() / 2147483648.0 - 1.0; }

} // namespace

Sound SineSweep(int rate, double seconds, double from_hz, double to_hz, double level) {
  Sound out(Count(rate, seconds));
  const double growth = std::log(to_hz / from_hz) / seconds;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The phase is the integral of the instantaneous frequency.
    const double phase = TWO_PI * from_hz * (std::exp(growth * t) - 1.0) / growth;
    out[i] = ToSample(level * FULL_SCALE * std::sin(phase));
  }
  return out;
}

Sound Tone(int rate, double seconds, double hz, double level) {
  Sound out(Count(rate, seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = ToSample(level * FULL_SCALE * std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
  }
  return out;
}

Sound Square(int rate, double seconds, double hz, double level) {
  Sound out(Count(rate, seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    const double cycles = hz * static_cast<double>(i) / rate;
    out[i] = ToSample((cycles - std::floor(cycles) < 0.5 ? level : -level) * FULL_SCALE);
  }
  return out;
}

Sound WhiteNoise(int rate, double seconds, double level, uint32_t seed) {
  std::mt19937 generator(seed);
  Sound out(Count(rate, seconds));
  for (int16_t& sample : out) sample = ToSample(level * FULL_SCALE * Uniform(generator));
  return out;
}

Sound PinkNoise(int rate, double seconds, double level, uint32_t seed) {
  // Sixteen octave bands of held random values, each band refreshed half
  // as often as the one before: their sum falls about 3 dB per octave.
  constexpr int BANDS = 16;
  std::mt19937 generator(seed);
  double bands[BANDS];
  for (double& band : bands) band = Uniform(generator);
  Sound out(Count(rate, seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    // The band of the lowest set bit of the counter changes at each step.
    const size_t counter = i + 1;
    int band = 0;
    while (band < BANDS - 1 && ((counter >> band) & 1) == 0) ++band;
    bands[band] = Uniform(generator);
    double sum = Uniform(generator);
    for (const double value : bands) sum += value;
    out[i] = ToSample(level * FULL_SCALE * sum / 6.0);
  }
  return out;
}

Sound Drums(int rate, double seconds, uint32_t seed) {
  std::mt19937 generator(seed);
  const size_t beat = Count(rate, 0.25);
  Sound out(Count(rate, seconds));
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i % beat) / rate; // time since the beat
    const size_t beat_number = i / beat;
    // Kick: the pitch falls from 150 Hz to 50 Hz, the level from full.
    const double kick_phase = TWO_PI * (50.0 * t + 100.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
    double value = 0.55 * std::exp(-t * 12.0) * std::sin(kick_phase);
    const double noise = Uniform(generator);
    if (beat_number % 2 == 1) value += 0.35 * std::exp(-t * 25.0) * noise;
    const double half_beat = static_cast<double>((i + beat / 2) % beat) / rate;
    value += 0.15 * std::exp(-half_beat * 120.0) * noise;
    value += 0.1 * std::sin(TWO_PI * 110.0 * static_cast<double>(i) / rate);
    out[i] = ToSample(value * FULL_SCALE);
  }
  return out;
}

double SnrDb(std::span<const int16_t> input, std::span<const int16_t> decoded) {
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    const double x = input[i];
    const double y = i < decoded.size() ? decoded[i] : 0.0;
    signal += x * x;
    noise += (x - y) * (x - y);
  }
  if (noise == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / noise);
}

} // namespace spuenc_signals
