#pragma once

// The interleaved VAG file of several channels, for sounds that a player
// streams into sound memory chunk by chunk:
//
//   offset  size  content
//   0       4     "VAGi"
//   4       4     version 0x20 (big-endian)
//   8       4     interleave: bytes of one channel per chunk (little-endian)
//   12      4     bytes of sound blocks in each channel (big-endian)
//   16      4     sample rate (big-endian)
//   20      10    zero
//   30      2     channel count (little-endian)
//   32      16    name: ASCII letters and digits, zero-filled
//   48      ...   zero up to STREAM_DATA_OFFSET (one 2048-byte CD sector)
//   2048    ...   chunks: `interleave` bytes of channel 0, then of channel
//                 1, and so on; then the next chunk of each channel
//
// Each channel's blocks are cut into chunks of `interleave` bytes; the last
// chunk is filled up with zero bytes. The last block of every chunk, and
// the sound's last block, carry the end and repeat flags (3): the player
// moves on to the next chunk there. Every other block carries 0.

#include "spuenc/core/vag_file.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace spuenc {

inline constexpr size_t STREAM_DATA_OFFSET = 2048;
inline constexpr uint32_t DEFAULT_INTERLEAVE = 4096;
inline constexpr uint32_t MAX_INTERLEAVE = 1 << 20;

// A multiple of the block size, from one block to MAX_INTERLEAVE.
bool IsUsableInterleave(uint64_t interleave);

// The header and its zero filling: STREAM_DATA_OFFSET bytes.
std::vector<uint8_t> BuildStreamHeader(uint32_t channel_bytes, uint32_t sample_rate, uint32_t interleave,
                                       uint16_t channels, std::string_view name);

// The chunks of the channels' blocks (flag bytes as they come, all channels
// the same length), flagged as above.
std::vector<uint8_t> InterleaveChannels(std::span<const std::vector<uint8_t>> channels, uint32_t interleave);

} // namespace spuenc
