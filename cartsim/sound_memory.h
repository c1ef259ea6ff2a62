#pragma once

// The console's sound memory: 524288 bytes of sound RAM holding 16-byte
// ADPCM blocks (byte 0: filter in the high nibble, shift in the low; byte 1:
// flags, bit 0 end, bit 1 repeat, bit 2 loop start; bytes 2-15: 28 4-bit
// samples, low nibble first).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace cartsim {

inline constexpr size_t SOUND_MEMORY_SIZE = 524288;

// One sample of the demo content: where it starts, its block count and
// whether it loops.
struct DemoSample {
  uint32_t offset;
  uint32_t blocks;
  bool looped;
};

// Built-in content: silence below 0x1000, then a few samples encoded with
// the suite's ADPCM encoder (a looped tone, a one-shot decaying square, a
// one-shot sawtooth, a looped noise), each after a block of silence.
// Looped samples carry the repeat flag on every block, loop start on the
// first and end on the last; one-shot samples only the end flag.
std::vector<uint8_t> MakeDemoSoundMemory(std::vector<DemoSample>* samples = nullptr);

// An SBD file is the sound memory byte for byte: exactly 524288 bytes.
base::Result<std::vector<uint8_t>> SoundMemoryFromSbd(std::span<const uint8_t> file);

} // namespace cartsim
