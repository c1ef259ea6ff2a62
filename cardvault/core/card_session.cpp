/*
 * Runs short exchanges with the cartridge and turns directory records into start frames. A link
 * failure clears the session's two flags, so neither the connection nor the listing is relied on
 * afterwards.
 */
#include "cardvault/core/card_session.h"

#include "cardvault/core/card_commands.h"

namespace cardvault {

void CardSession::MarkLinkFailure() {
  m_link_ready = false;
  m_card_listed = false;
}

// Hands the status back unchanged, so a call can be wrapped in place.
base::Status CardSession::Track(base::Status status) {
  if (!status && IsLinkFailure(status.Failure())) MarkLinkFailure();
  return status;
}

base::Result<uint16_t> FirstFrameOf(const DirectoryRecord& record) {
  const uint32_t block = record.FirstBlock();
  if (block >= base::CARD_DATA_BLOCKS)
    return base::Error(base::ErrorCode::Link, "directory record of " + record.Name() +
                                                  ": expected a first block from 0 to 14, found " +
                                                  std::to_string(block));
  // Data block 0 gives frame 64 and block 14 gives 960.
  return static_cast<uint16_t>((block + 1) * base::CARD_FRAMES_PER_BLOCK);
}

base::Result<bool> CardSession::PollCardChange(uint8_t slot) {
  CardCommand poll(m_link, "card change poll");
  if (auto s = Track(poll.Start(comms::CMD_CARD_CHANGE_POLL, slot)); !s) return s.Failure();
  const auto status = poll.ReceiveWord();
  // Unlike Start's failures, one here clears the flags whatever its kind.
  if (!status) {
    MarkLinkFailure();
    return status.Failure();
  }
  return (*status & comms::CARD_CHANGED) != 0;
}

void CardSession::LeaveService() {
  if (comms::SendMarvexComm(m_link, comms::CMD_LEAVE_SERVICE)) m_link_ready = false;
}

} // namespace cardvault
