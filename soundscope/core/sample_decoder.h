#pragma once

// Decoding one sample of sound memory into 16-bit PCM.
//
// A sample is a chain of 16-byte ADPCM blocks (spuenc/core/adpcm_block.h)
// that ends with the first block whose end bit is set. Each value is
// rebuilt as d = (nibble * 4096) >> shift plus the prediction
// c0 * h1 + c1 * h2 from the two previous values, in double precision and in
// that order; h1 and h2 keep the unrounded, unclamped values, while the
// stored sample is rounded to the nearest integer (halves to even) and
// clamped to -32768..32767.
//
// Looping: a block with the loop-start bit and without the end bit marks
// where the loop part begins (a later one moves it); the loop part runs to
// the end of the sample. The repeat bit is not looked at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace soundscope {

// The two previous decoded values, before rounding and clamping.
struct DecoderState {
  double h1 = 0.0;
  double h2 = 0.0;
};

// Decodes the 28 values of one block into `out`, advancing `state`.
// Filter numbers 5 to 15 have no coefficients: such a block is decoded
// without prediction, as filter 0 (its values stay bounded and nothing
// outside the table is read).
void DecodeBlock(const uint8_t* block, DecoderState& state, int16_t* out);

enum class DecodeStop : uint8_t {
  EndBlock,    // the sample's end block was decoded
  EndOfMemory, // sound memory ended before an end block
  BufferFull,  // the next block would not fit the output
};

struct DecodedSample {
  size_t samples = 0;               // decoded values written from the start of the output
  std::optional<size_t> loop_start; // index of the loop part's first value
  DecodeStop stop = DecodeStop::EndBlock;
};

// Decodes the sample starting at `start` into `out`, whole blocks only.
// When decoding stops at the end of sound memory or of `out`, the values
// decoded so far are kept and the sample has no loop: without its end block
// there is no loop part to come back to, so it plays once.
DecodedSample DecodeSample(std::span<const uint8_t> memory, uint32_t start, std::span<int16_t> out);

} // namespace soundscope
