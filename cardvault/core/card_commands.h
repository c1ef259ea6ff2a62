#pragma once

// The checked steps every card command is made of (the command codes, status
// bits and status words are link/commands.h's).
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
#include "link/commands.h"
#include "link/comms.h"

namespace cardvault {

// The oldest firmware whose card service the card manager knows.
inline constexpr uint16_t MIN_FIRMWARE_VERSION = 0x35;

// What a failing status word (its high byte) means, in words for a
// message ("a save of that name is already on the card"); empty for a
// word this system does not know.
std::string_view StatusWordMeaning(uint16_t status);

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
  // The status word that follows is waited for as long as the block may
  // take to be stored (comms::RecWordAfterWrite).
  base::Status CheckedBlock(std::span<const uint8_t> block);

  base::Result<uint8_t> ReceiveByte();
  base::Result<uint16_t> ReceiveWord();
  // Fills `buffer`, then takes the word that follows a block.
  base::Status ReceiveBlock(std::span<uint8_t> buffer);
  // The command stores `bytes` that an earlier command sent (a card write
  // ended): its status word is waited for as long as they may take.
  void Stores(uint64_t bytes) { m_written += bytes; }
  // A status word; a non-zero high byte is a Refused error.
  base::Status ReceiveStatus();

  // A Link error naming this command: "<what>: <detail>".
  base::Error LinkError(const std::string& detail) const;

private:
  base::Error Failed(const char* step) const;

  comms::LinkRecord& m_link;
  std::string_view m_what;
  uint64_t m_written = 0; // bytes of the blocks sent, which the status word answers
};

// Reads `buffer.size()` bytes of the card from frame `start_frame` on.
base::Status ReadCardFrames(comms::LinkRecord& link, uint8_t slot, uint16_t start_frame,
                            std::span<uint8_t> buffer);
// Writes `bytes` over the card from frame `start_frame` on, then ends the
// card write (the cartridge keeps the card as written only then).
base::Status WriteCardFrames(comms::LinkRecord& link, uint8_t slot, uint16_t start_frame,
                             std::span<const uint8_t> bytes);

} // namespace cardvault
