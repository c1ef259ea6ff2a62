#include "cardvault/core/card_commands.h"

#include <string>

#include "common/number_text.h"
#include "link/storage_failure.h"

namespace cardvault {

base::Error CardCommand::LinkError(const std::string& detail) const {
  return base::Error(base::ErrorCode::Link, std::string(m_what) + ": " + detail);
}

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
  m_link.checksum = 0;
  if (!comms::SendBlock(m_link, block)) return Failed("sending data");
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
  if (!comms::RecWord(m_link)) return Failed("receiving the checksum");
  return {};
}

base::Status CardCommand::ReceiveStatus() {
  const auto status = ReceiveWord();
  if (!status) return status.Failure();
  if ((*status & 0xFF00) != 0) {
    std::string hex;
    common::FormatHex(*status, 4, hex);
    std::string message = std::string(m_what) + ": expected status word 00xx, found " + hex;
    if (comms::IsStorageFailure(*status))
      message += std::string(" (") + comms::StorageFailureText(*status) + ")";
    return base::Error(base::ErrorCode::Refused, message);
  }
  return {};
}

} // namespace cardvault
