#include "cartsim/sound_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cartsim {

namespace {

constexpr uint8_t FLAG_END = 0x01;
constexpr uint8_t FLAG_REPEAT = 0x02;
constexpr uint8_t FLAG_LOOP_START = 0x04;
constexpr size_t BLOCK = 16;
constexpr size_t SAMPLES_PER_BLOCK = 28;

} // namespace

void EncodeDemoBlock(std::span<const int16_t> samples, uint8_t flags, uint8_t* block) {
  // Filter 0 has no prediction: each sample is its nibble shifted left by
  // (12 - shift). Take the finest shift that still holds the loudest sample.
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  int shift = 12;
  while (shift > 0 && 7 * (1 << (12 - shift)) < peak) --shift;
  const int step = 1 << (12 - shift);
  block[0] = static_cast<uint8_t>(shift); // filter 0
  block[1] = flags;
  std::fill(block + 2, block + BLOCK, 0);
  for (size_t i = 0; i < SAMPLES_PER_BLOCK && i < samples.size(); ++i) {
    const int nibble = std::clamp(static_cast<int>(std::lround(double(samples[i]) / step)), -8, 7) & 0x0F;
    block[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble : nibble << 4);
  }
}

std::vector<uint8_t> MakeDemoSoundMemory(std::vector<DemoSample>* samples) {
  std::vector<uint8_t> memory(SOUND_MEMORY_SIZE);
  size_t at = 0x1000;
  uint32_t noise = 0x12345678;
  // Generators of one sample value from its index n within the sample.
  auto add = [&](uint32_t blocks, bool looped, auto wave) {
    at += BLOCK; // a block of silence before each sample
    if (samples) samples->push_back({static_cast<uint32_t>(at), blocks, looped});
    for (uint32_t b = 0; b < blocks; ++b) {
      int16_t pcm[SAMPLES_PER_BLOCK];
      for (size_t i = 0; i < SAMPLES_PER_BLOCK; ++i) pcm[i] = wave(b * SAMPLES_PER_BLOCK + i);
      uint8_t flags = 0;
      if (b == 0 && looped) flags |= FLAG_LOOP_START;
      if (b + 1 == blocks) flags |= looped ? FLAG_END | FLAG_REPEAT : FLAG_END;
      EncodeDemoBlock(pcm, flags, &memory[at]);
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

std::optional<std::vector<uint8_t>> SoundMemoryFromSbd(std::span<const uint8_t> file, std::string* error) {
  if (file.size() != SOUND_MEMORY_SIZE) {
    if (error)
      *error = "an SBD file holds exactly " + std::to_string(SOUND_MEMORY_SIZE) + " bytes, this one " +
               std::to_string(file.size());
    return std::nullopt;
  }
  return std::vector<uint8_t>(file.begin(), file.end());
}

} // namespace cartsim
