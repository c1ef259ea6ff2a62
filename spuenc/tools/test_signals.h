#pragma once

// Test sounds made in code, for the encoder's tests and its benchmark:
// 16-bit mono samples, every one a fixed function of its arguments (the
// noise comes from std::mt19937, whose sequence the standard fixes).

#include <cstdint>
#include <span>
#include <vector>

namespace spuenc_signals {

using Sound = std::vector<int16_t>;

// A sine rising logarithmically from `from_hz` to `to_hz`, at `level` of
// full scale (0..1).
Sound SineSweep(int rate, double seconds, double from_hz, double to_hz, double level);

// A pure tone.
Sound Tone(int rate, double seconds, double hz, double level);

// A square wave: half a period at +level, half at -level.
Sound Square(int rate, double seconds, double hz, double level);

// Uniform white noise between -level and +level.
Sound WhiteNoise(int rate, double seconds, double level, uint32_t seed);

// Noise whose power falls 3 dB per octave, peaking near `level`.
Sound PinkNoise(int rate, double seconds, double level, uint32_t seed);

// Drums over a bass line: a kick (a falling sine with a sharp attack) on
// every beat, a noise snare on every second one, a hi-hat of short noise
// bursts on the half beats, and a quiet tone under them.
Sound Drums(int rate, double seconds, uint32_t seed);

// The signal-to-noise ratio of `decoded` against `input` in dB, over
// the length of `input` (`decoded` may be longer: padding is ignored).
// Silence decoded as silence gives +infinity.
double SnrDb(std::span<const int16_t> input, std::span<const int16_t> decoded);

} // namespace spuenc_signals
