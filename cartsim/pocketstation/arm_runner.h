#pragma once

// Runs a routine of 32-bit ARM code on an emulated core, over the
// PocketStation's memory map:
//   0x00000000  RAM (the caller's buffer, read and written)
//   0x04000000  kernel ROM (read and execute only)
//   0x06000000  I/O registers (through ArmBus)
//   0x08000000  flash, 128 KiB (through ArmBus)
//   0x0D000000  display page; display memory at 0x0D000100 (read only)
// The routine is called like a function: it starts at `entry` with the link
// register pointing at a return address of our own and a stack at the top
// of RAM, and ends when it returns there.

#include <cstdint>
#include <span>

namespace cartsim {

class ArmBus {
public:
  virtual ~ArmBus() = default;
  // Offsets are from the start of the region; size is 1, 2 or 4 bytes.
  virtual uint32_t ReadIo(uint32_t offset, unsigned size) = 0;
  virtual void WriteIo(uint32_t offset, unsigned size, uint32_t value) = 0;
  virtual uint32_t ReadFlash(uint32_t offset, unsigned size) = 0;
  virtual void WriteFlash(uint32_t offset, unsigned size, uint32_t value) = 0;
};

struct ArmMemory {
  std::span<uint8_t> ram;           // at most 4096 bytes
  std::span<const uint8_t> rom;     // at most 16384 bytes
  std::span<const uint8_t> display; // 128 bytes shown at 0x0D000100
};

enum class ArmOutcome {
  Returned,  // the routine came back to its caller
  Fault,     // it touched unmapped memory, wrote to ROM or ran an undefined instruction
  StepLimit, // it ran longer than allowed (a routine that never returns)
  NoCore,    // the emulated core could not be set up
};

inline constexpr uint64_t ARM_DEFAULT_STEP_LIMIT = 4'000'000;

ArmOutcome RunArmRoutine(uint32_t entry, const ArmMemory& memory, ArmBus& bus,
                         uint64_t step_limit = ARM_DEFAULT_STEP_LIMIT);

} // namespace cartsim
