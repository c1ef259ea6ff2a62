// The directory listing and the icon loading it runs.

#include <algorithm>

#include "cardvault/core/card_commands.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/icon.h"
#include "common/number_text.h"

namespace cardvault {

base::Status CardSession::OpenConnection() {
  CardCommand version(m_link, "version query");
  if (!comms::SendMarvexComm(m_link, comms::CMD_VERSION))
    return version.LinkError("no answer to the command");
  const auto firmware = version.ReceiveWord();
  if (!firmware) return firmware.Failure();
  if (*firmware < MIN_FIRMWARE_VERSION) {
    std::string found;
    common::FormatHex(*firmware, 4, found);
    return version.LinkError("expected firmware version 0035 or later, found " + found);
  }
  CardCommand select(m_link, "select service");
  if (!comms::SendMarvexComm(m_link, comms::CMD_SELECT_SERVICE))
    return select.LinkError("no answer to the command");
  const auto taken = comms::SendByte(m_link, comms::SERVICE_CARD);
  if (!taken) return select.LinkError("no answer to the service number");
  if (*taken != 0) return select.LinkError("the card service is not available");
  const auto reply = select.ReceiveByte();
  if (!reply) return reply.Failure();
  if (*reply != 0) return select.LinkError("the card service was refused");
  m_link_ready = true;
  return {};
}

base::Status CardSession::ReadFrames(uint8_t slot, uint16_t frame, std::span<uint8_t> into,
                                     const char* what) {
  CardCommand read(m_link, "read card memory");
  if (auto s = read.Start(comms::CMD_READ_CARD_MEMORY, slot); !s) return s;
  if (auto s = read.Word(frame); !s) return s;
  if (auto s = read.DWord(static_cast<uint32_t>(into.size())); !s) return s;
  if (!comms::RecBlock(m_link, into)) return read.LinkError(std::string("receiving ") + what + " failed");
  if (!comms::RecDWord(m_link))
    return read.LinkError(std::string("receiving the words after ") + what + " failed");
  return {};
}

base::Status CardSession::ReadHeader(uint8_t slot, uint16_t frame, uint8_t icon_flag, IconHeader& header) {
  header.fill(0);
  const size_t bytes = HEADER_ICON_FRAMES + ICON_FRAME_SIZE * IconFrameCount(icon_flag);
  return ReadFrames(slot, frame, std::span(header).first(bytes), "an icon");
}

base::Status CardSession::LoadIcons(uint8_t slot, const std::vector<DirectoryRecord>& records,
                                    std::vector<IconHeader>& icons) {
  icons.assign(records.size(), IconHeader{});
  for (size_t i = 0; i < records.size(); ++i) {
    const auto frame = FirstFrameOf(records[i]);
    if (!frame) return frame.Failure();
    // The header and the first icon frame: what the list shows at once.
    // An animated icon's other frames come later (ReadMoreIconFrames).
    if (auto s = ReadFrames(slot, *frame, std::span(icons[i]).first(ICON_HEADER_READ), "an icon"); !s)
      return s;
  }
  return {};
}

base::Result<size_t> CardSession::ReadMoreIconFrames(uint8_t slot,
                                                     const std::vector<DirectoryRecord>& records,
                                                     std::vector<IconHeader>& icons, size_t from,
                                                     const std::function<bool()>& give_way) {
  const size_t count = std::min(records.size(), icons.size());
  for (size_t i = from; i < count; ++i) {
    const uint32_t frames = IconFrameCount(records[i].IconFlag());
    if (frames < 2) continue;
    if (give_way && give_way()) return i;
    const auto first = FirstFrameOf(records[i]);
    if (!first) return Track(first.Failure()).Failure();
    // Icon frames 1 and 2 follow the header frame and icon frame 0.
    const auto more = std::span(icons[i]).subspan(ICON_HEADER_READ, ICON_FRAME_SIZE * (frames - 1));
    if (auto s = Track(ReadFrames(slot, static_cast<uint16_t>(*first + 2), more, "icon frames")); !s)
      return s.Failure();
  }
  return records.size();
}

base::Result<CardSession::CardDirectory> CardSession::ReadCardDirectory(uint8_t slot) {
  CardDirectory found;
  CardCommand card_status(m_link, "card status");
  if (auto s = card_status.Start(comms::CMD_CARD_STATUS, slot); !s) return s.Failure();
  const auto status = card_status.ReceiveWord();
  if (!status) return status.Failure();
  found.present = (*status & comms::CARD_PRESENT) != 0;
  // A card that cannot be listed (unformatted, or a failing card status)
  // shows an empty list and no message.
  if (!found.present || (*status & comms::CARD_READY) == 0 || (*status & comms::STATUS_FAILED_MASK) != 0)
    return found;
  found.listable = true;

  CardCommand directory(m_link, "read directory");
  if (auto s = directory.Start(comms::CMD_READ_DIRECTORY, slot); !s) return s.Failure();
  const auto count_word = directory.ReceiveWord();
  if (!count_word) return count_word.Failure();
  // The card has room for 15 files: any other count is not a card's
  // directory, and nothing is read for it.
  const auto count = static_cast<int16_t>(*count_word);
  if (count < 0 || count > static_cast<int>(base::CARD_DATA_BLOCKS))
    return directory.LinkError("expected 0 to 15 records, found " + std::to_string(count));
  std::vector<uint8_t> raw(static_cast<size_t>(count) * DIRECTORY_RECORD_SIZE);
  if (count != 0) {
    if (auto s = directory.ReceiveBlock(raw); !s) return s.Failure();
  }
  // A directory that ends with a failing status word is no card's
  // directory: the card is not taken for an empty one.
  if (auto s = directory.ReceiveStatus(); !s) return s.Failure();
  for (int i = 0; i < count; ++i)
    found.records.push_back(DirectoryRecord::From(std::span(raw).subspan(size_t(i) * DIRECTORY_RECORD_SIZE)));
  return found;
}

Listing CardSession::List(uint8_t slot, bool with_icons) {
  // Every wait keeps the port setting's time-out (milliseconds): a longer
  // one for the listing would only keep a dead cartridge's window waiting.
  Listing listing;
  m_no_card = false;
  m_card_listed = false;
  // A flag left from another slot or card would offer PocketStation
  // functions for a card that is none.
  m_pocketstation = false;
  auto fail = [&](base::Status status) {
    MarkLinkFailure();
    listing.message = StatusMessage::CommunicationError;
    if (listing.status) listing.status = std::move(status);
  };

  if (!m_link_ready) {
    if (auto s = OpenConnection(); !s) {
      fail(s);
      return listing;
    }
  }

  auto directory = ReadCardDirectory(slot);
  if (!directory) {
    fail(directory.Failure());
    return listing;
  }
  if (!directory->present) {
    m_no_card = true;
    listing.message = StatusMessage::NoCard;
    return listing;
  }
  m_card_listed = directory->listable;
  if (!directory->listable) return listing;
  std::vector<DirectoryRecord> records = std::move(directory->records);

  // A failing PocketStation query is a link failure, but the list is still filled.
  CardCommand pocket(m_link, "PocketStation query");
  base::Status pocket_status = pocket.Start(comms::CMD_POCKET_QUERY, slot);
  if (pocket_status) {
    const auto flag = pocket.ReceiveByte();
    if (flag) {
      m_pocketstation = *flag != 0;
      pocket_status = pocket.ReceiveStatus();
    } else {
      pocket_status = flag.Failure();
    }
  }
  if (!pocket_status) fail(pocket_status);

  if (!records.empty() && with_icons) {
    if (auto s = LoadIcons(slot, records, listing.icons); !s) {
      listing.icons.clear();
      fail(s);
      return listing;
    }
  }
  for (const DirectoryRecord& record : records) listing.used_blocks += record.BlockCount();
  listing.records = std::move(records);
  return listing;
}

SlotSurvey CardSession::Survey(uint8_t slot) {
  SlotSurvey survey;
  if (!m_link_ready) {
    if (auto s = OpenConnection(); !s) {
      MarkLinkFailure();
      survey.status = std::move(s);
      return survey;
    }
  }
  auto directory = ReadCardDirectory(slot);
  if (!directory) {
    MarkLinkFailure();
    survey.status = directory.Failure();
    return survey;
  }
  survey.card = directory->listable;
  survey.records = std::move(directory->records);
  for (const DirectoryRecord& record : survey.records) survey.used_blocks += record.BlockCount();
  return survey;
}

} // namespace cardvault
