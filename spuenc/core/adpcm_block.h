#pragma once

// The console's 4-bit ADPCM sound block, shared by the encoder and by every
// decoder of the suite.
//
// One block is 16 bytes and holds 28 samples:
//   byte 0      high nibble: predictor filter 0-4; low nibble: shift 0-12
//   byte 1      block flag (FLAG_* bits below)
//   bytes 2-15  28 four-bit two's complement values (-8..7), two per byte:
//               value 2k in the low nibble of byte 2+k, value 2k+1 in the high
//               nibble.
// A decoder rebuilds sample j as ((value << 12) as int16 >> shift) plus the
// filter's prediction from the two previous output samples:
//   prediction = (s1 * DECODER_K0[f] + s2 * DECODER_K1[f]) / 64.
// The encoder works with the same five filters in the opposite sign: the
// residual of sample x is x + c0 * x[-1] + c1 * x[-2], c = -K / 64.

#include <array>
#include <cstdint>

namespace adpcm {

inline constexpr int BLOCK_BYTES = 16;
inline constexpr int SAMPLES_PER_BLOCK = 28;
inline constexpr int FILTER_COUNT = 5;
inline constexpr int MAX_SHIFT = 12;

// Block flag bits.
inline constexpr uint8_t FLAG_END = 0x01;        // last block of the sound (or of the loop)
inline constexpr uint8_t FLAG_REPEAT = 0x02;     // set on every block of a looped sound
inline constexpr uint8_t FLAG_LOOP_START = 0x04; // the loop starts at this block

// Filter coefficients in 64ths, decoder sign convention.
inline constexpr std::array<int, FILTER_COUNT> DECODER_K0 = {0, 60, 115, 98, 122};
inline constexpr std::array<int, FILTER_COUNT> DECODER_K1 = {0, 0, -52, -55, -60};

// The same filters in the encoder's sign convention, as doubles.
struct EncoderFilter {
  double c0;
  double c1;
};
inline constexpr std::array<EncoderFilter, FILTER_COUNT> ENCODER_FILTERS = {{
    {-DECODER_K0[0] / 64.0, -DECODER_K1[0] / 64.0},
    {-DECODER_K0[1] / 64.0, -DECODER_K1[1] / 64.0},
    {-DECODER_K0[2] / 64.0, -DECODER_K1[2] / 64.0},
    {-DECODER_K0[3] / 64.0, -DECODER_K1[3] / 64.0},
    {-DECODER_K0[4] / 64.0, -DECODER_K1[4] / 64.0},
}};

inline constexpr int BlockFilter(uint8_t byte0) { return byte0 >> 4; }
inline constexpr int BlockShift(uint8_t byte0) { return byte0 & 0x0F; }

// The four-bit value of sample j (0..27) of a block, sign-extended.
inline constexpr int BlockValue(const uint8_t* block, int j) {
  int nibble = (block[2 + j / 2] >> ((j & 1) * 4)) & 0x0F;
  return nibble >= 8 ? nibble - 16 : nibble;
}

} // namespace adpcm
