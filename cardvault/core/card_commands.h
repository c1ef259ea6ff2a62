#pragma once

// Cartridge command codes the card manager sends, and the checked steps
// every card command is made of.
//
// Every card command (service 1, codes from 0x11) sends the slot byte right
// after its code. Most end with a status word whose non-zero high byte is a
// failure. Blocks the PC sends are followed by their checksum word; blocks
// the cartridge sends are followed by a word the PC need not examine.
// Every failing step is an Error with code Link (the link broke or answered
// nonsense) or Refused (a status word said no).

#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "link/comms.h"

namespace cardvault {

inline constexpr uint8_t CMD_SELECT_SERVICE = 0x01;
inline constexpr uint8_t CMD_LEAVE_SERVICE = 0x02;
inline constexpr uint8_t CMD_VERSION = 0x0F;
inline constexpr uint8_t CMD_CARD_STATUS = 0x11;
inline constexpr uint8_t CMD_CHANGE_POLL = 0x13;
inline constexpr uint8_t CMD_READ_CARD_MEMORY = 0x14;
inline constexpr uint8_t CMD_WRITE_CARD_MEMORY = 0x15;
inline constexpr uint8_t CMD_END_CARD_WRITE = 0x16;
inline constexpr uint8_t CMD_READ_FILE = 0x18;
inline constexpr uint8_t CMD_WRITE_FILE = 0x19;
inline constexpr uint8_t CMD_DELETE_FILE = 0x1A;
inline constexpr uint8_t CMD_READ_DIRECTORY = 0x1C;
inline constexpr uint8_t CMD_POCKET_QUERY = 0x1F;

inline constexpr uint8_t CARD_SERVICE = 1;
inline constexpr uint16_t MIN_FIRMWARE_VERSION = 0x35;

// Card status bits.
inline constexpr uint16_t CARD_PRESENT = 0x0001;
inline constexpr uint16_t CARD_LISTABLE = 0x0002;
// Change poll bits that mean the card in the slot changed.
inline constexpr uint16_t CARD_CHANGED_MASK = 0xC4;

// One command's exchanges over the link, each turned into a Status.
class CardCommand {
public:
  CardCommand(comms::LinkRecord& link, std::string_view what) : m_link(link), m_what(what) {}

  // The code, then the slot byte.
  base::Status Start(uint8_t code, uint8_t slot);
  base::Status Byte(uint8_t value);
  base::Status Word(uint16_t value);
  base::Status DWord(uint32_t value);
  // Clears the record's checksum, sends the block, then the checksum.
  base::Status CheckedBlock(std::span<const uint8_t> block);

  base::Result<uint8_t> ReceiveByte();
  base::Result<uint16_t> ReceiveWord();
  // Fills `buffer`, then takes the word that follows a block.
  base::Status ReceiveBlock(std::span<uint8_t> buffer);
  // A status word; a non-zero high byte is a Refused error.
  base::Status ReceiveStatus();

  // A Link error naming this command: "<what>: <detail>".
  base::Error LinkError(const std::string& detail) const;

private:
  base::Error Failed(const char* step) const;

  comms::LinkRecord& m_link;
  std::string_view m_what;
};

} // namespace cardvault
