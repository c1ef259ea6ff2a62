#pragma once

// Sound memory images built in code for the tests.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "soundscope/core/sound_memory.h"
#include "spuenc/core/adpcm_encoder.h"

namespace soundscope::test {

class SoundImage {
public:
  SoundImage() : m_bytes(SOUND_MEMORY_BYTES, 0) {}

  // A block at `offset`: byte 0, the flag, and data bytes that vary with
  // the offset (so that no block is uniform).
  SoundImage& Block(uint32_t offset, uint8_t flag, uint8_t byte0 = 0x1C) {
    m_bytes[offset] = byte0;
    m_bytes[offset + 1] = flag;
    for (uint32_t i = 2; i < 16; ++i) m_bytes[offset + i] = static_cast<uint8_t>(offset / 16 + i * 17);
    return *this;
  }
  // Blocks from `offset` on, one per flag.
  SoundImage& Blocks(uint32_t offset, std::initializer_list<uint8_t> flags) {
    for (uint8_t flag : flags) {
      Block(offset, flag);
      offset += 16;
    }
    return *this;
  }
  // `count` blocks from `offset`, flag 0 except the last (flag 1).
  SoundImage& Sample(uint32_t offset, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Block(offset + 16 * i, i + 1 == count ? 1 : 0);
    return *this;
  }
  SoundImage& Raw(uint32_t offset, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + offset);
    return *this;
  }
  // Encodes `pcm` (whole blocks; the rest is padded with zeros) with the
  // suite's encoder at `offset`, flags as the encoder program sets them.
  SoundImage& Encoded(uint32_t offset, const std::vector<int16_t>& pcm, bool loop) {
    spuenc::AdpcmEncoder encoder;
    const size_t blocks = (pcm.size() + 27) / 28;
    for (size_t b = 0; b < blocks; ++b) {
      std::array<int16_t, 28> chunk{};
      for (size_t i = 0; i < 28 && b * 28 + i < pcm.size(); ++i) chunk[i] = pcm[b * 28 + i];
      uint8_t flag =
          spuenc::BlockFlag(static_cast<uint32_t>(b), static_cast<int64_t>(pcm.size() - b * 28), loop);
      // A sound of one block gets an end mark too, so that it is a sample.
      if (b + 1 == blocks) flag |= 1;
      const auto block = encoder.EncodeBlock(chunk, flag);
      std::copy(block.begin(), block.end(), m_bytes.begin() + offset + 16 * b);
    }
    return *this;
  }

  std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
  std::vector<uint8_t> m_bytes;
};

} // namespace soundscope::test
