#pragma once

// The VAG file with its 48-byte header, as soundscope writes and reads it.
//
// Layout (integers big-endian), the same as spuenc/core/vag_file.h writes:
//   0   4   "VAGp"
//   4   4   version (0x20 when written here; others are read)
//   8   4   zero
//   12  4   data size: the bytes after the header
//   16  4   sample rate
//   20  12  zero
//   32  16  name, zero-filled
// What follows the header is written as a silent 16-byte block and then the
// sample's blocks, so the data size is 16 + the sample's bytes (the silent
// block is where a player's voice starts before the sound).
// Without a header a VAG file is the blocks alone ("Save to Vag File").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace soundscope {

inline constexpr size_t VAG_HEADER_SIZE = 48;

// Header, silent block and `blocks`. `name` is cut to 16 bytes (use
// spuenc::VagName(output path) for the suite's rule, or SampleName).
std::vector<uint8_t> BuildHeaderedVag(std::span<const uint8_t> blocks, uint32_t rate, std::string_view name);

struct VagHeaderInfo {
  uint32_t version = 0;
  uint32_t data_size = 0; // as the header says; may exceed what follows it
  uint32_t rate = 0;
  std::string name;       // up to the first zero byte
};

// The header at the start of `bytes` ("VAGp" and at least 48 bytes), or
// nothing. A rate of 0 or above 192000 is no header.
std::optional<VagHeaderInfo> ReadVagHeader(std::span<const uint8_t> bytes);

} // namespace soundscope
