/*
 * Models the flash controller as a small state machine. WriteControl enables writing, three
 * matching stores to Write then unlock programming, and later stores change the card memory or the
 * ID sector until writing is disabled. The card memory belongs to the caller, who passes it in on
 * each access.
 */
#include "cartsim/pocketstation/flash_controller.h"

namespace cartsim {
namespace {

struct UnlockStep {
  uint32_t offset;
  uint8_t value;
};
constexpr UnlockStep UNLOCK[] = {{0x55AA, 0xAA}, {0x2A54, 0x55}, {0x55AA, 0xA0}};

uint32_t LoadLE(std::span<const uint8_t> bytes, uint32_t offset, unsigned size) {
  uint32_t value = 0;
  // Bytes past the end read as 0; StoreLE likewise drops them.
  for (unsigned i = 0; i < size; ++i)
    if (offset + i < bytes.size()) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

void StoreLE(std::span<uint8_t> bytes, uint32_t offset, unsigned size, uint32_t value) {
  for (unsigned i = 0; i < size; ++i)
    if (offset + i < bytes.size()) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

uint32_t FlashController::ReadControl() const {
  return (m_control & CONTROL_WRITE_ENABLE) ? (m_control | CONTROL_READY) : m_control;
}

void FlashController::WriteControl(uint32_t value) {
  // The ready bit is never stored; ReadControl derives it from the enable bit.
  m_control = value & ~CONTROL_READY;
  if (!(m_control & CONTROL_WRITE_ENABLE)) {
    m_programming = false;
    m_unlock_step = 0;
  }
}

uint32_t FlashController::Read(uint32_t offset, unsigned size, std::span<const uint8_t> card) const {
  // The ID sector covers only the first 128 bytes; higher offsets still read the card.
  if ((m_control & CONTROL_ID_SECTOR) && offset < ID_SECTOR_SIZE) return LoadLE(m_id, offset, size);
  return LoadLE(card, offset, size);
}

void FlashController::Write(uint32_t offset, unsigned size, uint32_t value, std::span<uint8_t> card) {
  if (!(m_control & CONTROL_WRITE_ENABLE)) return;
  if (m_programming) {
    if (m_control & CONTROL_ID_SECTOR) {
      StoreLE(m_id, offset, size, value);
    } else if (offset < card.size()) {
      StoreLE(card, offset, size, value);
      m_card_written = true;
    }
    return;
  }
  const UnlockStep& expected = UNLOCK[m_unlock_step];
  if (offset == expected.offset && static_cast<uint8_t>(value) == expected.value) {
    if (++m_unlock_step == static_cast<int>(std::size(UNLOCK))) {
      m_programming = true;
      m_unlock_step = 0;
    }
  } else {
    // The store that breaks the sequence is not itself tried as the first step.
    m_unlock_step = 0;
  }
}

bool FlashController::TakeCardWritten() {
  const bool written = m_card_written;
  m_card_written = false;
  return written;
}

} // namespace cartsim
