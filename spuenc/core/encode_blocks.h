#pragma once

// A whole channel held in memory, encoded into ADPCM blocks with flag
// byte 0; the caller sets the flags. The Quality mode spreads over up to
// `threads` threads with the same output for any count.

#include "spuenc/core/encode_sound.h"

#include <cstdint>
#include <span>
#include <vector>

namespace spuenc {

// `samples` must be a whole number of blocks.
std::vector<uint8_t> EncodeBlocks(std::span<const int16_t> samples, EncoderMode mode, int threads);

// The samples as whole blocks: the last one filled up with zeros.
std::vector<int16_t> WholeBlocks(std::span<const int16_t> samples);

} // namespace spuenc
