/*
 * Builds the whole ROM image from constants alone, so each call returns identical bytes.
 */
#include "cartsim/pocketstation/kernel_rom.h"

#include <cstring>

#include "base/byte_io.h"

namespace cartsim {

std::array<uint8_t, KERNEL_ROM_SIZE> MakeKernelRom() {
  std::array<uint8_t, KERNEL_ROM_SIZE> rom{};
  constexpr uint32_t HALT = 0x20;
  constexpr uint32_t ID = 0x24;
  constexpr uint32_t FILL = 0x80;
  // ARM "B target" from address a: 0xEA000000 | ((target - (a + 8)) / 4).
  for (uint32_t a = 0; a < 0x20; a += 4)
    base::StoreU32LE(&rom[a], 0xEA000000u | (((HALT - (a + 8)) >> 2) & 0x00FFFFFFu));
  // The text goes in without its terminating zero: 33 bytes from 0x24 end before 0x45, clear of
  // the fill at 0x80.
  std::memcpy(&rom[ID], KERNEL_ROM_ID, sizeof(KERNEL_ROM_ID) - 1);
  // An offset of -2 words cancels the 8 bytes the ARM program counter runs ahead.
  base::StoreU32LE(&rom[HALT], 0xEAFFFFFEu); // b . (halt)
  uint32_t x = 0x2F6B1D37u;                  // xorshift32 seed
  for (size_t i = FILL; i < rom.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rom[i] = static_cast<uint8_t>(x);
  }
  return rom;
}

} // namespace cartsim
