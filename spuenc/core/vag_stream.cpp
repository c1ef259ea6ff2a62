/*
 * Lays out a stream of several channels: a fixed-size header sector, then equal chunks taken from
 * each channel in turn. InterleaveChannels divides by `interleave` without checking it, so callers
 * need a value that IsUsableInterleave accepts.
 */
#include "spuenc/core/vag_stream.h"

#include "base/byte_io.h"
#include "spuenc/core/adpcm_block.h"

#include <algorithm>
#include <cstring>

namespace spuenc {

bool IsUsableInterleave(uint64_t interleave) {
  return interleave >= adpcm::BLOCK_BYTES && interleave <= MAX_INTERLEAVE &&
         interleave % adpcm::BLOCK_BYTES == 0;
}

std::vector<uint8_t> BuildStreamHeader(uint32_t channel_bytes, uint32_t sample_rate, uint32_t interleave,
                                       uint16_t channels, std::string_view name) {
  std::vector<uint8_t> header(STREAM_DATA_OFFSET, 0);
  std::memcpy(header.data(), "VAGi", 4);
  WriteBe32(header.data() + 4, VAG_VERSION);
  base::StoreU32LE(header.data() + 8, interleave);
  WriteBe32(header.data() + 12, channel_bytes);
  WriteBe32(header.data() + 16, sample_rate);
  header[30] = static_cast<uint8_t>(channels);
  header[31] = static_cast<uint8_t>(channels >> 8);
  std::memcpy(header.data() + 32, name.data(), std::min(name.size(), VAG_NAME_BYTES));
  return header;
}

std::vector<uint8_t> InterleaveChannels(std::span<const std::vector<uint8_t>> channels, uint32_t interleave) {
  if (channels.empty()) return {};
  const size_t bytes = channels[0].size();
  const size_t chunks = (bytes + interleave - 1) / interleave;
  // The zero fill is the padding: 6000 bytes per channel at interleave 4096 make 2 chunks, the
  // second with 1904 bytes of sound and 2192 zeros.
  std::vector<uint8_t> out(chunks * interleave * channels.size(), 0);
  for (size_t k = 0; k < chunks; ++k) {
    const size_t first = k * interleave;
    const size_t length = std::min<size_t>(interleave, bytes - first);
    for (size_t c = 0; c < channels.size(); ++c) {
      uint8_t* chunk = out.data() + (k * channels.size() + c) * interleave;
      std::copy_n(channels[c].begin() + static_cast<ptrdiff_t>(first), length, chunk);
      // Byte 1 of a block is its flag. All are cleared first, then the last real block is marked,
      // at byte 1889 when `length` is 1904.
      for (size_t b = 0; b < length; b += adpcm::BLOCK_BYTES) chunk[b + 1] = 0;
      chunk[length - adpcm::BLOCK_BYTES + 1] = adpcm::FLAG_END | adpcm::FLAG_REPEAT;
    }
  }
  return out;
}

} // namespace spuenc
