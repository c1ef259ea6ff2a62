/*
 * Turns exchanges with the cartridge into checked steps and builds the raw frame read and write
 * from them. A command runs Start, its arguments, its data and at last ReceiveStatus, and the
 * caller returns at the first step that fails. A broken link passes through Failed and LinkError
 * to become a Link error, while a failing status word becomes Refused. m_written gathers the bytes
 * sent, so that the wait for the status word can allow for them.
 */
#include "cardvault/core/card_commands.h"

#include <string>

#include "common/number_text.h"
#include "link/storage_failure.h"

namespace cardvault {

// Only the masked bits choose the text, so a failing status with low bits set still finds its
// meaning.
std::string_view StatusWordMeaning(uint16_t status) {
  switch (status & comms::STATUS_FAILED_MASK) {
  case comms::STATUS_NO_CARD:
    return "no card in the slot";
  case comms::STATUS_BAD_ARGUMENT:
    return "a slot, file number or range the card does not have";
  case comms::STATUS_BAD_CHECKSUM:
    return "the data arrived with a wrong checksum";
  case comms::STATUS_NO_SPACE:
    return "not enough space on the card";
  case comms::STATUS_BAD_NAME:
    return "a name the card cannot hold";
  case comms::STATUS_NAME_EXISTS:
    return "a save of that name is already on the card";
  case comms::STATUS_NOT_FORMATTED:
    return "the card is not formatted";
  case comms::STATUS_BROKEN_FILE:
    return "the save's blocks on the card are damaged";
  case comms::STATUS_STORAGE_FAILED:
    return "the cartridge could not read or write the card's file";
  case comms::STATUS_NOT_POCKETSTATION:
    return "not a PocketStation";
  case comms::STATUS_BAD_LENGTH:
    return "a length the card does not take";
  default:
    return {};
  }
}

base::Error CardCommand::LinkError(const std::string& detail) const {
  return base::Error(base::ErrorCode::Link, std::string(m_what) + ": " + detail);
}

// Asks the link for its last failure, so it has to run before another exchange on the same link.
base::Error CardCommand::Failed(const char* step) const {
  return LinkError(std::string(step) + ": " + comms::LinkFailureText(comms::LastFailure(m_link)));
}

base::Status CardCommand::Start(uint8_t code, uint8_t slot) {
  if (!comms::SendMarvexComm(m_link, code)) return Failed("command");
  return Byte(slot);
}

base::Status CardCommand::Byte(uint8_t value) {
  if (!comms::SendByte(m_link, value)) return Failed("sending a byte");
  return {};
}

base::Status CardCommand::Word(uint16_t value) {
  if (!comms::SendWord(m_link, value)) return Failed("sending a word");
  return {};
}

base::Status CardCommand::DWord(uint32_t value) {
  if (!comms::SendDWord(m_link, value)) return Failed("sending a double word");
  return {};
}

base::Status CardCommand::CheckedBlock(std::span<const uint8_t> block) {
  // SendBlock adds to the checksum kept in the link record, so a value left from an earlier block
  // would spoil this one. Its low 16 bits go out as the word.
  m_link.checksum = 0;
  if (!comms::SendBlock(m_link, block)) return Failed("sending data");
  m_written += block.size();
  return Word(static_cast<uint16_t>(m_link.checksum));
}

base::Result<uint8_t> CardCommand::ReceiveByte() {
  const auto value = comms::RecByte(m_link);
  if (!value) return Failed("receiving a byte");
  return *value;
}

base::Result<uint16_t> CardCommand::ReceiveWord() {
  const auto value = comms::RecWord(m_link);
  if (!value) return Failed("receiving a word");
  return *value;
}

base::Status CardCommand::ReceiveBlock(std::span<uint8_t> buffer) {
  if (!comms::RecBlock(m_link, buffer)) return Failed("receiving data");
  // The word has to be taken off the link although its value is not used, or the next receive
  // would get it in place of the status word.
  if (!comms::RecWord(m_link)) return Failed("receiving the checksum");
  return {};
}

base::Status CardCommand::ReceiveStatus() {
  const auto status = comms::RecWordAfterWrite(m_link, m_written);
  if (!status) return Failed("receiving a word");
  if ((*status & comms::STATUS_FAILED_MASK) != 0) {
    std::string hex;
    common::FormatHex(*status, 4, hex);
    std::string message = std::string(m_what) + ": expected status word 00xx, found " + hex;
    if (comms::IsStorageFailure(*status))
      message += std::string(" (") + comms::StorageFailureText(*status) + ")";
    return base::Error(base::ErrorCode::Refused, message);
  }
  return {};
}

base::Status ReadCardFrames(comms::LinkRecord& link, uint8_t slot, uint16_t start_frame,
                            std::span<uint8_t> buffer) {
  CardCommand read(link, "read card memory");
  if (auto s = read.Start(comms::CMD_READ_CARD_MEMORY, slot); !s) return s;
  if (auto s = read.Word(start_frame); !s) return s;
  // The start is counted in frames, but the length in bytes.
  if (auto s = read.DWord(static_cast<uint32_t>(buffer.size())); !s) return s;
  if (auto s = read.ReceiveBlock(buffer); !s) return s;
  return read.ReceiveStatus();
}

base::Status WriteCardFrames(comms::LinkRecord& link, uint8_t slot, uint16_t start_frame,
                             std::span<const uint8_t> bytes) {
  CardCommand write(link, "write card memory");
  if (auto s = write.Start(comms::CMD_WRITE_CARD_MEMORY, slot); !s) return s;
  if (auto s = write.Word(start_frame); !s) return s;
  if (auto s = write.DWord(static_cast<uint32_t>(bytes.size())); !s) return s;
  if (auto s = write.CheckedBlock(bytes); !s) return s;
  // A refused write returns here, before the end command, so the cartridge is not told to keep it.
  if (auto s = write.ReceiveStatus(); !s) return s;
  CardCommand end(link, "end card write");
  if (auto s = end.Start(comms::CMD_END_CARD_WRITE, slot); !s) return s;
  // `end` is a new CardCommand whose byte count starts at zero; without this call its status word
  // would be waited for as if nothing had to be stored.
  end.Stores(bytes.size());
  return end.ReceiveStatus();
}

} // namespace cardvault
