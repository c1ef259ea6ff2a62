#pragma once

// A PocketStation in a card slot, as the cartridge reaches it through the
// PocketStation exchange: a request of N bytes in, N reply bytes out.
//
// Requests (byte 0 says which; multi-byte values little-endian):
//   0x5A query          reply bytes 8-11 the serial word (8-10 the serial
//                       number, 11 its top byte), 12-15 the clock's date and
//                       16-19 its time (BCD, as set-clock takes them)
//   0x5B read memory    3-6 address, 7 length; reply bytes 9.. the memory
//   0x5C, byte 1 = 1    write memory: 3-6 address, 7 length, 9.. the data
//   0x5C, byte 1 = 0    set clock: 4-7 date, 8-11 time (BCD)
//   0x5D run routine    calls the routine whose address is the word at
//                       RAM 0x104, on the emulated ARM core
// Replies start as a copy of the request's first 9 bytes (or fewer) and are
// otherwise zero where the request asks for nothing. Lengths that run past
// the request are cut to it; a request of an unknown kind is answered with
// zeros and changes nothing.
//
// Memory as reads see it: RAM 0x00000000 (2 KiB), kernel ROM 0x04000000
// (16 KiB), flash 0x08000000 (the card's 128 KiB), display 0x0D000100 (128
// bytes); anything else reads 0. Writes reach RAM only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cartsim/pocketstation/arm_runner.h"
#include "cartsim/pocketstation/flash_controller.h"
#include "cartsim/pocketstation/kernel_rom.h"
#include "cartsim/pocketstation/pocket_clock.h"
#include "cartsim/pocketstation/pocket_display.h"

namespace cartsim {

enum class PocketRequest : uint8_t { Query = 0x5A, ReadMemory = 0x5B, Write = 0x5C, RunRoutine = 0x5D };

struct PocketStationOptions {
  uint32_t serial_word = 0x41000000u | 2345678u; // top byte 0x41, serial number below
  uint8_t trim = 0x2B;                           // low 6 bits of I/O 0x06000308
  MillisecondClock clock;                        // the host's steady clock when empty
  uint64_t step_limit = ARM_DEFAULT_STEP_LIMIT;  // instructions a routine may run
  // Kept between runs (pocket_state.h): the clock's offset from the wall
  // clock to start with (none: 2000-01-01 00:00:00), and the state file
  // written after every change of the clock or the serial word (empty:
  // none). `wall_seconds` is the host's wall clock when empty.
  std::optional<int64_t> clock_offset;
  std::string state_path;
  std::function<int64_t()> wall_seconds;
};

struct PocketReply {
  std::vector<uint8_t> bytes;
  bool card_written = false;    // a routine programmed the card memory
  bool state_not_saved = false; // the state file could not be written
};

class PocketStation {
public:
  static constexpr size_t RAM_SIZE = 2048;
  static constexpr uint32_t FLASH_BASE = 0x08000000;
  static constexpr uint32_t IO_BASE = 0x06000000;
  static constexpr uint32_t IO_FLASH_CONTROL = 0x10;
  static constexpr uint32_t IO_FLASH_TRIM = 0x308;
  static constexpr uint32_t ENTRY_POINTER = 0x104;

  explicit PocketStation(PocketStationOptions options = {});

  // `card` is the card memory the flash window shows.
  PocketReply Exchange(std::span<const uint8_t> request, std::span<uint8_t> card);

  uint32_t SerialWord() const;
  PocketDateTime ClockNow() const { return m_clock.Now(); }
  std::array<uint8_t, DISPLAY_BYTES> Display() const;
  std::span<const uint8_t> Rom() const { return m_rom; }
  std::span<const uint8_t> Ram() const { return m_ram; }
  // How the last run-routine request ended, if there was one.
  std::optional<ArmOutcome> LastRun() const { return m_last_run; }
  // Writes the state file, when there is one; false when it failed.
  bool SaveState() const;

private:
  class Bus;
  void ReadMemory(uint32_t address, std::span<uint8_t> out, std::span<const uint8_t> card) const;
  void WriteMemory(uint32_t address, std::span<const uint8_t> data);
  bool RunRoutine(std::span<uint8_t> card);

  PocketClock m_clock;
  std::string m_state_path;
  std::function<int64_t()> m_wall_seconds;
  uint32_t m_trim;
  uint64_t m_step_limit;
  std::array<uint8_t, KERNEL_ROM_SIZE> m_rom;
  std::array<uint8_t, RAM_SIZE> m_ram{};
  FlashController m_flash;
  std::optional<ArmOutcome> m_last_run;
};

} // namespace cartsim
