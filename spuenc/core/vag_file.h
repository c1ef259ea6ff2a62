#pragma once

// The VAG file as the encoder writes it, and how its name is formed.
//
// With a header the file is:
//   offset  size  content (integers big-endian)
//   0       4     "VAGp"
//   4       4     version 0x20
//   8       4     zero
//   12      4     data size: the bytes that follow the header, that is the
//                 silent block and the sound's blocks (16 + 16 * blocks)
//   16      4     sample rate
//   20      12    zero
//   32      16    name: ASCII letters and digits, zero-filled
//   48      16    a silent block (zeros)
//   64      ...   the ADPCM blocks
// Without a header the file is the ADPCM blocks alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spuenc {

inline constexpr size_t VAG_HEADER_BYTES = 48;
inline constexpr size_t VAG_NAME_BYTES = 16;
inline constexpr uint32_t VAG_VERSION = 0x20;

using VagHeader = std::array<uint8_t, VAG_HEADER_BYTES>;

// Stores `value` at `out` as four bytes, most significant first.
void WriteBe32(uint8_t* out, uint32_t value);

VagHeader BuildVagHeader(uint32_t data_size, uint32_t sample_rate, std::string_view name);

// The output path: the input path with the extension of its file name
// replaced by "VAG" (voice.wav and voice.wave both give voice.VAG).
std::string OutputPath(std::string_view input_path);

// The header's name: the run of ASCII letters and digits that ends just
// before the extension of the output path's file name (my_voice01.VAG
// gives voice01). At most VAG_NAME_BYTES characters.
std::string VagName(std::string_view output_path);

} // namespace spuenc
