/*
 * Calls one ARM routine on a Unicorn engine created for that call. RAM, ROM and display memory are
 * copied into page-sized buffers, while accesses to the I/O and flash windows go to the ArmBus
 * through the four callbacks. Afterwards only RAM is copied back, even after a fault, and the
 * outcome is read from the engine's error and the final program counter.
 */
#include "cartsim/pocketstation/arm_runner.h"

#include <algorithm>
#include <array>
#include <memory>

#include <unicorn/unicorn.h>

namespace cartsim {
namespace {

constexpr uint64_t RAM_BASE = 0x00000000;
constexpr uint64_t ROM_BASE = 0x04000000;
constexpr uint64_t IO_BASE = 0x06000000;
constexpr uint64_t FLASH_BASE = 0x08000000;
constexpr uint64_t DISPLAY_PAGE = 0x0D000000;
constexpr size_t DISPLAY_OFFSET = 0x100;
constexpr size_t PAGE = 0x1000;
constexpr size_t ROM_WINDOW = 0x4000;
constexpr size_t FLASH_WINDOW = 0x20000;
// The routine returns here: the last word of the RAM page, above the
// PocketStation's 2 KiB of RAM, so no routine can have placed code there.
constexpr uint32_t RETURN_ADDRESS = 0xFFC;

struct EngineCloser {
  void operator()(uc_engine* uc) const { uc_close(uc); }
};

// The user pointer is the ArmBus given to uc_mmio_map, and offsets count from the start of the
// mapped window.
uint64_t IoRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
  return static_cast<ArmBus*>(user)->ReadIo(static_cast<uint32_t>(offset), size);
}
void IoWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
  static_cast<ArmBus*>(user)->WriteIo(static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}
uint64_t FlashRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
  return static_cast<ArmBus*>(user)->ReadFlash(static_cast<uint32_t>(offset), size);
}
void FlashWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
  static_cast<ArmBus*>(user)->WriteFlash(static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}

} // namespace

ArmOutcome RunArmRoutine(uint32_t entry, const ArmMemory& memory, ArmBus& bus, uint64_t step_limit) {
  uc_engine* raw = nullptr;
  if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &raw) != UC_ERR_OK) return ArmOutcome::NoCore;
  // Takes ownership at once, so each return below closes the engine.
  std::unique_ptr<uc_engine, EngineCloser> uc(raw);
  uc_ctl_set_cpu_model(uc.get(), UC_CPU_ARM_926);

  // Unicorn maps whole pages; the pages live here and are copied in and out.
  std::array<uint8_t, PAGE> ram{};
  std::array<uint8_t, ROM_WINDOW> rom{};
  std::array<uint8_t, PAGE> display{};
  // Capped at 4092 bytes, which keeps the caller's data out of the word at the return address.
  const size_t ram_size = std::min(memory.ram.size(), size_t{RETURN_ADDRESS});
  std::copy_n(memory.ram.begin(), ram_size, ram.begin());
  std::copy_n(memory.rom.begin(), std::min(memory.rom.size(), ROM_WINDOW), rom.begin());
  std::copy_n(memory.display.begin(), std::min(memory.display.size(), PAGE - DISPLAY_OFFSET),
              display.begin() + DISPLAY_OFFSET);

  // The engine works directly on these buffers, so the routine's stores to RAM land in the local
  // array.
  if (uc_mem_map_ptr(uc.get(), RAM_BASE, PAGE, UC_PROT_ALL, ram.data()) != UC_ERR_OK ||
      uc_mem_map_ptr(uc.get(), ROM_BASE, ROM_WINDOW, UC_PROT_READ | UC_PROT_EXEC, rom.data()) != UC_ERR_OK ||
      uc_mem_map_ptr(uc.get(), DISPLAY_PAGE, PAGE, UC_PROT_READ, display.data()) != UC_ERR_OK ||
      uc_mmio_map(uc.get(), IO_BASE, PAGE, IoRead, &bus, IoWrite, &bus) != UC_ERR_OK ||
      uc_mmio_map(uc.get(), FLASH_BASE, FLASH_WINDOW, FlashRead, &bus, FlashWrite, &bus) != UC_ERR_OK)
    return ArmOutcome::NoCore;

  uint32_t lr = RETURN_ADDRESS;
  // The stack grows down from the end of RAM, rounded down to 8 bytes: 2048 bytes give 0x800, 4092
  // give 4088.
  uint32_t sp = static_cast<uint32_t>(ram_size & ~size_t{7});
  uc_reg_write(uc.get(), UC_ARM_REG_LR, &lr);
  uc_reg_write(uc.get(), UC_ARM_REG_SP, &sp);

  // Stops on reaching the return address, without a time limit (0), or after step_limit
  // instructions. Both stops report UC_ERR_OK, so only the program counter tells them apart below.
  const uc_err err = uc_emu_start(uc.get(), entry, RETURN_ADDRESS, 0, step_limit);
  uint32_t pc = 0;
  uc_reg_read(uc.get(), UC_ARM_REG_PC, &pc);
  std::copy_n(ram.begin(), ram_size, memory.ram.begin());

  if (err != UC_ERR_OK) return ArmOutcome::Fault;
  return pc == RETURN_ADDRESS ? ArmOutcome::Returned : ArmOutcome::StepLimit;
}

} // namespace cartsim
