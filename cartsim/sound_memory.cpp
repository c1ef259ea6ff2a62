#include "cartsim/sound_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "spuenc/core/adpcm_block.h"
#include "spuenc/core/adpcm_encoder.h"

namespace cartsim {

namespace {

using adpcm::FLAG_END;
using adpcm::FLAG_LOOP_START;
using adpcm::FLAG_REPEAT;
constexpr size_t BLOCK = adpcm::BLOCK_BYTES;
constexpr size_t SAMPLES_PER_BLOCK = adpcm::SAMPLES_PER_BLOCK;

} // namespace

std::vector<uint8_t> MakeDemoSoundMemory(std::vector<DemoSample>* samples) {
  std::vector<uint8_t> memory(SOUND_MEMORY_SIZE);
  size_t at = 0x1000;
  uint32_t noise = 0x12345678;
  // Generators of one sample value from its index n within the sample.
  auto add = [&](uint32_t blocks, bool looped, auto wave) {
    at += BLOCK; // a block of silence before each sample
    if (samples) samples->push_back({static_cast<uint32_t>(at), blocks, looped});
    spuenc::AdpcmEncoder encoder;
    for (uint32_t b = 0; b < blocks; ++b) {
      std::array<int16_t, SAMPLES_PER_BLOCK> pcm;
      for (size_t i = 0; i < SAMPLES_PER_BLOCK; ++i)
        pcm[i] = static_cast<int16_t>(wave(b * SAMPLES_PER_BLOCK + i));
      // A looped sample repeats on every block, starts its loop on the first
      // and ends it on the last; a one-shot only marks its end.
      uint8_t flags = looped ? FLAG_REPEAT : 0;
      if (b == 0 && looped) flags |= FLAG_LOOP_START;
      if (b + 1 == blocks) flags |= FLAG_END;
      const auto block = encoder.EncodeBlock(pcm, flags);
      std::copy(block.begin(), block.end(), &memory[at]);
      at += BLOCK;
    }
  };
  const double pi = 3.14159265358979;
  // 441 Hz at 44100 Hz: 100 samples per period, 2800 samples = 28 periods, so the loop is seamless.
  add(100, true, [&](uint32_t n) { return static_cast<int16_t>(12000 * std::sin(2 * pi * n / 100.0)); });
  add(160, false, [&](uint32_t n) {
    const double envelope = std::exp(-double(n) / 1500.0);
    return static_cast<int16_t>(((n / 50) % 2 ? 16000 : -16000) * envelope);
  });
  add(60, false, [&](uint32_t n) { return static_cast<int16_t>((int(n % 80) - 40) * 300); });
  add(40, true, [&](uint32_t) {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<int16_t>((static_cast<int32_t>(noise >> 16) - 32768) / 4);
  });
  return memory;
}

base::Result<std::vector<uint8_t>> SoundMemoryFromSbd(std::span<const uint8_t> file) {
  if (file.size() != SOUND_MEMORY_SIZE) {
    return base::Error(file.size() < SOUND_MEMORY_SIZE ? base::ErrorCode::Truncated
                                                       : base::ErrorCode::TooLarge,
                       "an SBD file holds exactly " + std::to_string(SOUND_MEMORY_SIZE) +
                           " bytes, this one " + std::to_string(file.size()));
  }
  return std::vector<uint8_t>(file.begin(), file.end());
}

} // namespace cartsim
