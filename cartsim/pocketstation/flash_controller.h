#pragma once

// The PocketStation's flash memory controller.
//
// Flash is mapped at 0x08000000. Its 128 KiB are the card's memory; beside
// them sits a 128-byte ID sector that holds the device's serial word
// (bytes 0-3) and its trim value (bytes 8-9).
//
// Programming, as the kernel's own routines do it:
//   1. write the control register (I/O 0x06000010): bit 0 enables writing,
//      bit 6 directs programming at the ID sector instead of the card
//      memory (0x41 selects the ID sector for writing);
//   2. unlock with three 16-bit stores: 0xFFAA at 0x080055AA, 0xFF55 at
//      0x08002A54, 0xFFA0 at 0x080055AA (only the low byte is compared);
//   3. store the new 16-bit values;
//   4. wait until the control register reads with bit 2 (ready) set;
//   5. write 0 to the control register, which ends programming.
// Programming takes no time here, so the ready bit is set whenever writing
// is enabled. A store that breaks the unlock sequence starts it over; stores
// outside programming change nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cartsim {

class FlashController {
public:
  static constexpr uint32_t CONTROL_WRITE_ENABLE = 0x01;
  static constexpr uint32_t CONTROL_READY = 0x04;
  static constexpr uint32_t CONTROL_ID_SECTOR = 0x40;
  static constexpr size_t ID_SECTOR_SIZE = 128;

  uint32_t ReadControl() const;
  void WriteControl(uint32_t value);

  // Reads and stores of `size` bytes (1, 2 or 4) at `offset` into the flash
  // window; `card` is the card memory behind it.
  uint32_t Read(uint32_t offset, unsigned size, std::span<const uint8_t> card) const;
  void Write(uint32_t offset, unsigned size, uint32_t value, std::span<uint8_t> card);

  std::span<const uint8_t> IdSector() const { return m_id; }
  std::span<uint8_t> MutableIdSector() { return m_id; }
  // True once a store has programmed the card memory; cleared by the reader.
  bool TakeCardWritten();

private:
  uint32_t m_control = 0;
  int m_unlock_step = 0;
  bool m_programming = false;
  bool m_card_written = false;
  std::array<uint8_t, ID_SECTOR_SIZE> m_id{};
};

} // namespace cartsim
