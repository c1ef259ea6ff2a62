#pragma once

// The card manager's operations on the cartridge, each a complete link
// sequence, and the listing state they share.
//
// One CardSession per program, over the program's link record. The window
// and the command-line client call the same operations. Every operation
// runs inside a comms::LinkClaim (the busy marker taken from 0 by one atomic
// compare-and-swap) that the caller holds for its whole run; the session's
// flags are atomics, so the window's thread may read them while a worker
// runs an operation.
//
// Every operation names the slot (0 or 1) it acts on: the window's slot may
// change while an operation runs, and the operation keeps to its own.
//
// Any failure of the link or of a status word inside an operation is a
// link failure: it clears `link ready` and `card listed`, and the
// operation's result says "Communication Error".

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "cardfile/save_container.h"
#include "cardvault/core/card_layout.h"
#include "cardvault/core/copy_plan.h"
#include "cardvault/core/directory_record.h"
#include "cardvault/core/listed_save.h"
#include "cardvault/core/report.h"
#include "cardvault/core/save_file.h"
#include "link/comms.h"
#include "link/link_claim.h"

namespace cardvault {

// The claim every operation runs inside (link/link_claim.h).
using comms::LinkClaim;

using IconHeader = std::array<uint8_t, ICON_HEADER_READ>;

// The outcome of a directory listing: what the list and status bar show.
struct Listing {
  StatusMessage message = StatusMessage::Clear;
  std::vector<DirectoryRecord> records; // the list's entries; empty when not filled
  std::vector<IconHeader> icons;        // one per record when icons were loaded
  uint32_t used_blocks = 0;             // sum of the listed files' block counts
  base::Status status;                  // the first failure, for callers that want the reason
};

class CardSession {
public:
  explicit CardSession(comms::LinkRecord& link) : m_link(link) {}
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  comms::LinkRecord& Link() { return m_link; }

  bool LinkReady() const { return m_link_ready.load(); }
  bool CardListed() const { return m_card_listed.load(); }
  bool NoCard() const { return m_no_card.load(); }
  bool PocketStationPresent() const { return m_pocketstation.load(); }

  // The directory listing: version query and service selection once per
  // connection, card status, directory, PocketStation flag, and the icons
  // when `with_icons` (256 bytes read per file).
  Listing List(uint8_t slot, bool with_icons);

  // Card change poll: true when the card in the slot changed.
  base::Result<bool> PollCardChange(uint8_t slot);

  // What a listing without icons finds in `slot` (the other slot, for a
  // copy), leaving the flags of the slot being managed as they are.
  SlotSurvey Survey(uint8_t slot);

  // File `number` (of the last listing, named `name`) into a save file at
  // `path`, replaced whole only once everything arrived. The file's format
  // follows its name (cardfile::SaveFormatForName): any name without one
  // of those extensions gets the 54-byte save file.
  base::Status DownloadFile(uint8_t slot, uint8_t number, const std::string& name, const std::string& path);
  // The whole card into a card file at `path`, the same way, in the
  // container its name asks for (cardfile::ContainerForName; a raw image
  // for any other name).
  base::Status DownloadCard(uint8_t slot, const std::string& path);
  // Writes a checked save file to the card, deleting the listed save
  // `replaces` first. Before that delete the directory is read again
  // (without icons): when file `replaces->number` is no longer that save
  // (StillListed), nothing is sent that changes the card, and the upload
  // fails with BadValue saying what changed. `deleted` (when given) tells
  // whether the delete went through.
  base::Status UploadFile(uint8_t slot, const SaveFileView& save, std::optional<ListedSave> replaces,
                          bool* deleted = nullptr);
  base::Status UploadFile(uint8_t slot, const cardfile::SaveFile& save, std::optional<ListedSave> replaces,
                          bool* deleted = nullptr) {
    return UploadFile(slot, ViewOf(save), std::move(replaces), deleted);
  }
  // Copies file `number` of `from_slot`'s last listing, named `name`, to the
  // card in `to_slot`: reads it whole first, lists `to_slot` again, then
  // deletes the save of the same name there when `replaces` (PlanCopy's)
  // says one is to be replaced, then writes it. A target that no longer
  // matches the plan (a save of that name came or went, no room, no card)
  // fails with BadValue before anything on it changes, as does a failure
  // while reading; `deleted` (when given) tells whether the delete went
  // through.
  base::Status CopyFile(uint8_t from_slot, uint8_t number, const std::string& name, uint8_t to_slot,
                        std::optional<uint8_t> replaces, bool* deleted = nullptr);
  // Writes a checked card image over the whole card.
  base::Status UploadCard(uint8_t slot, std::span<const uint8_t> image);
  // Deletes the save `chosen` from the last listing: reads the directory
  // again first and sends the delete only when file `chosen.number` is
  // still that save; otherwise fails with BadValue saying what changed and
  // that nothing was deleted.
  base::Status DeleteFile(uint8_t slot, const ListedSave& chosen);
  // Deletes file `number` as the card numbers its files now, unchecked: for
  // a number the user read from a listing, with nothing to compare it with.
  base::Status DeleteFile(uint8_t slot, uint8_t number);
  // The icon frames of the file of `record` as the bytes of a BMP file
  // (MakeIconBmp).
  base::Result<std::vector<uint8_t>> ReadIconBmp(uint8_t slot, const DirectoryRecord& record);
  // The icon frames of the file of `record` as a BMP file at `path`.
  base::Status ExportIcon(uint8_t slot, const DirectoryRecord& record, const std::string& path);
  // Leaves the card service (when the window closes); the result is not examined.
  void LeaveService();

  // Clears `link ready` and `card listed`.
  void MarkLinkFailure();
  // Clears `card listed` alone: the list no longer stands for the card.
  void MarkCardUnlisted() { m_card_listed = false; }

private:
  // Card status, then the directory when the card can be listed.
  struct CardDirectory {
    bool present = false;  // status bit 0
    bool listable = false; // status bit 1 and no failing high byte
    bool read = false;     // the directory came with a good status
    std::vector<DirectoryRecord> records;
  };
  base::Result<CardDirectory> ReadCardDirectory(uint8_t slot);
  base::Result<std::vector<uint8_t>> ReadFileSequence(uint8_t slot, uint8_t number);
  base::Status WriteFileSequence(uint8_t slot, const SaveFileView& save);
  base::Status Track(base::Status status);
  base::Status OpenConnection();
  base::Status LoadIcons(uint8_t slot, const std::vector<DirectoryRecord>& records,
                         std::vector<IconHeader>& icons);
  base::Status DeleteSequence(uint8_t slot, uint8_t number);
  // The directory of `slot` read again: fails with BadValue ("the card
  // changed since it was listed: ...; " and `outcome`) unless file
  // `chosen.number` is still `chosen`. A link failure is one as ever.
  base::Status StillListed(uint8_t slot, const ListedSave& chosen, const std::string& outcome);
  // Deletes file `replaces` (a number known to be right) and writes `save`.
  base::Status WriteReplacing(uint8_t slot, const SaveFileView& save, std::optional<uint8_t> replaces,
                              bool* deleted);

  comms::LinkRecord& m_link;
  std::atomic<bool> m_link_ready{false};
  std::atomic<bool> m_card_listed{false};
  std::atomic<bool> m_no_card{false};
  std::atomic<bool> m_pocketstation{false};
};

// Start frame of a file's first block, or a Link error for a record whose
// first block lies outside the card.
base::Result<uint16_t> FirstFrameOf(const DirectoryRecord& record);

} // namespace cardvault
