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
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/card_geometry.h"
#include "base/error.h"
#include "cardfile/save_container.h"
#include "cardvault/core/card_history.h"
#include "cardvault/core/copy_plan.h"
#include "cardvault/core/deleted_saves.h"
#include "cardvault/core/directory_record.h"
#include "cardvault/core/listed_save.h"
#include "cardvault/core/report.h"
#include "cardvault/core/save_file.h"
#include "cardvault/core/save_header.h"
#include "link/comms.h"
#include "link/link_claim.h"

namespace cardvault {

// The claim every operation runs inside (link/link_claim.h).
using comms::LinkClaim;

// A save's header frame and its icon frames (as many as its icon flag
// counts, or the first alone where a listing has not read the others yet;
// the bytes after them are zero).
using IconHeader = std::array<uint8_t, ICON_HEADER_MAX_READ>;

// The outcome of a directory listing: what the list and status bar show.
struct Listing {
  StatusMessage message = StatusMessage::Clear;
  std::vector<DirectoryRecord> records; // the list's entries; empty when not filled
  std::vector<IconHeader> icons;        // one per record when icons were loaded: header and first frame
  uint32_t used_blocks = 0;             // sum of the listed files' block counts
  base::Status status;                  // the first failure, for callers that want the reason
};

// The deleted saves still on a card, with the header and icon frames each
// one's first block holds.
struct DeletedListing {
  std::vector<DeletedSave> saves;
  std::vector<IconHeader> headers; // one per save
};

// What the Properties of a save show beyond its record: the chain of its
// blocks, their directory frames as the card holds them, and its header
// with every icon frame.
struct SaveDetails {
  std::vector<uint8_t> blocks;              // data blocks 0-14, first first
  std::vector<std::vector<uint8_t>> frames; // the directory frame of each, 128 bytes
  bool chain_intact = true;                 // false: the chain broke off or looped
  IconHeader header{};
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
  // when `with_icons`: 256 bytes read per file, the header frame and the
  // first icon frame, whatever the icon flag counts.
  Listing List(uint8_t slot, bool with_icons);
  // The rest of the animated icons of a listing with icons: for each of
  // `records` from index `from` on whose icon flag counts 2 or 3 frames,
  // one card memory read of its other frames (128 or 256 bytes) into
  // `icons` (the listing's, one per record) after its first frame. Before
  // each read `give_way` (when given) is asked: true stops there. Returns
  // the index to go on from (records.size() when every icon is whole). A
  // link failure is one as ever; the frames read before it stay.
  base::Result<size_t> ReadMoreIconFrames(uint8_t slot, const std::vector<DirectoryRecord>& records,
                                          std::vector<IconHeader>& icons, size_t from = 0,
                                          const std::function<bool()>& give_way = {});

  // Card change poll: true when the card in the slot changed.
  base::Result<bool> PollCardChange(uint8_t slot);

  // What a listing without icons finds in `slot` (the other slot, for a
  // copy), leaving the flags of the slot being managed as they are.
  SlotSurvey Survey(uint8_t slot);

  // The listed save `chosen` into a save file at `path`, replaced whole
  // only once everything arrived. The directory is read again first: when
  // file `chosen.number` is no longer that save (StillListed), nothing is
  // read or written and the download fails with Changed saying what
  // changed. The file's format follows its name
  // (cardfile::SaveFormatForName): any name without one of those
  // extensions gets the 54-byte save file.
  base::Status DownloadFile(uint8_t slot, const ListedSave& chosen, const std::string& path);
  // The whole card into a card file at `path`, the same way, in the
  // container its name asks for (cardfile::ContainerForName; a raw image
  // for any other name).
  base::Status DownloadCard(uint8_t slot, const std::string& path);
  // Writes a checked save file to the card, deleting the listed save
  // `replaces` first. Before that delete the directory is read again
  // (without icons): when file `replaces->number` is no longer that save
  // (StillListed), nothing is sent that changes the card, and the upload
  // fails with Changed saying what changed. A name longer than the card
  // holds (base::CARD_SAVE_NAME_LENGTH) fails with Unsupported before
  // anything is sent; a card that refuses the save (asks for no blocks)
  // fails with Refused and the status word's reason. `deleted` (when
  // given) tells whether the delete went through.
  base::Status UploadFile(uint8_t slot, const SaveFileView& save, std::optional<ListedSave> replaces,
                          bool* deleted = nullptr);
  base::Status UploadFile(uint8_t slot, const cardfile::SaveFile& save, std::optional<ListedSave> replaces,
                          bool* deleted = nullptr) {
    return UploadFile(slot, ViewOf(save), std::move(replaces), deleted);
  }
  // Copies the listed save `source` of `from_slot` to the card in
  // `to_slot`: checks that `source.number` still names it (StillListed,
  // Changed when not), reads it whole, lists `to_slot` again, then deletes
  // the save of the same name there when `replaces` (PlanCopy's) says one
  // is to be replaced, then writes it. A target that no longer matches the
  // plan (a save of that name came or went, no room, no card) fails with
  // Changed before anything on it changes, as does a failure while
  // reading; `deleted` (when given) tells whether the delete went through.
  base::Status CopyFile(uint8_t from_slot, const ListedSave& source, uint8_t to_slot,
                        std::optional<uint8_t> replaces, bool* deleted = nullptr);
  // Writes a checked card image over the whole card.
  base::Status UploadCard(uint8_t slot, std::span<const uint8_t> image);
  // Deletes the save `chosen` from the last listing: reads the directory
  // again first and sends the delete only when file `chosen.number` is
  // still that save; otherwise fails with Changed saying what changed and
  // that nothing was deleted.
  base::Status DeleteFile(uint8_t slot, const ListedSave& chosen);
  // Deletes file `number` as the card numbers its files now, unchecked: for
  // a number the user read from a listing, with nothing to compare it with.
  // `name` (when known) is the save's name for the card's history.
  base::Status DeleteFileUnchecked(uint8_t slot, uint8_t number, const std::string& name = {});
  // The icon frames of the listed save `chosen` as the bytes of a BMP file
  // (MakeIconBmp), checked as DownloadFile checks its save.
  base::Result<std::vector<uint8_t>> ReadIconBmp(uint8_t slot, const ListedSave& chosen);
  // The same icon as a BMP file at `path`.
  base::Status ExportIcon(uint8_t slot, const ListedSave& chosen, const std::string& path);
  // Frames 0-15 of the card: its header and directory frames, as they are now.
  base::Result<std::vector<uint8_t>> ReadDirectoryFrames(uint8_t slot);
  // The deleted saves on the card now (FindDeletedSaves), with their headers.
  base::Result<DeletedListing> ListDeleted(uint8_t slot);
  // Brings back the deleted save `chosen` as ListDeleted found it: reads the
  // directory frames again (Changed when `chosen` is no longer the deleted
  // save starting at its block; Unsupported saying why when it cannot come
  // back), then writes frames 1-15 with its frames live again. The one
  // place a restore changes the card.
  base::Status RestoreSave(uint8_t slot, const DeletedSave& chosen);
  // Names the listed save `chosen` `name` in its directory frame: the name
  // meets CheckSaveName against the directory read again (Changed when
  // `chosen` is no longer there), then frames 1-15 are written. The one
  // place a rename changes the card.
  base::Status RenameSave(uint8_t slot, const ListedSave& chosen, const std::string& name);
  // Writes an empty formatted card (FormattedCardImage) over the whole
  // card. The one place a format changes the card.
  base::Status FormatCard(uint8_t slot);
  // The chain, directory frames and header of the listed save `chosen`,
  // checked as DownloadFile checks its save.
  base::Result<SaveDetails> ReadDetails(uint8_t slot, const ListedSave& chosen);
  // Leaves the card service (when the window closes); the result is not examined.
  void LeaveService();

  // --- History and undo (card_history.h; card_changes.cpp) ---
  //
  // With a history kept (KeepHistory), every change this session makes to
  // a card goes through ChangeCard: UploadFile, UploadCard, DeleteFile,
  // DeleteFileUnchecked, CopyFile (on the target), RestoreSave, RenameSave,
  // FormatCard and Undo/Redo's own
  // writes (these move the history's position instead of adding an entry).
  // Without one (the default) nothing is recorded and every operation
  // behaves as it did.

  // `history` (or null: none) must outlive the session. Each card's history
  // keeps the changes the port settings' history_size says.
  void KeepHistory(CardHistory* history) { m_history = history; }
  CardHistory* History() const { return m_history; }
  // The history key of the card in `slot` (HistoryKeyOf the link's port settings).
  std::string HistoryKey(uint8_t slot) const;
  // The history of the card in `slot` (an empty one without a history kept).
  base::Result<HistoryLog> LoadHistory(uint8_t slot) const;

  // A change that is about to be made to the card in `slot`, recorded.
  struct ChangeTicket {
    std::string key;
    uint64_t id = 0;
  };
  // Records the card's whole image (one 128 KiB card read) as entry
  // `operation` with `saves` (the save names involved), before anything
  // on the card changes. Nothing (no ticket) without a history kept. A
  // card that cannot be read, or a history that cannot be written, fails:
  // the change must not be made then (a card read's failure is a link
  // failure as ever).
  base::Result<std::optional<ChangeTicket>> RecordBeforeChange(uint8_t slot, std::string operation,
                                                               std::vector<std::string> saves);
  // Ends the entry of `ticket` after the change: done, or failed for a
  // failing `outcome`, with the hash of the card as it is now (read
  // again). A failed change leaves the card unlisted (listed again next).
  void FinishChange(uint8_t slot, const std::optional<ChangeTicket>& ticket, const base::Status& outcome);
  // RecordBeforeChange, `change` (the link sequence that changes the
  // card), FinishChange: the one path of every operation that changes a
  // card. Returns `change`'s outcome, or the recording's failure (and then
  // `change` did not run).
  base::Status ChangeCard(uint8_t slot, std::string operation, std::vector<std::string> saves,
                          const std::function<base::Status()>& change);

  // Puts back the card image before the last change in effect (Undo) or
  // the one that change made (Redo), whole, as UploadCard writes it, and
  // moves the history's position. The card is read first: one that is no
  // longer as the history left it (another program changed it since)
  // fails with Changed, nothing written, unless `force`. NotFound when
  // there is nothing to undo or redo; BadFormat for a damaged entry.
  base::Status Undo(uint8_t slot, bool force);
  base::Status Redo(uint8_t slot, bool force);

  // Clears `link ready` and `card listed`.
  void MarkLinkFailure();
  // Clears `card listed` alone: the list no longer stands for the card.
  void MarkCardUnlisted() { m_card_listed = false; }

private:
  // Card status, then the directory when the card can be listed; a
  // directory read that ends with a failing status word is a Refused error.
  struct CardDirectory {
    bool present = false;  // status bit 0
    bool listable = false; // status bit 1 and no failing high byte: the records were read
    std::vector<DirectoryRecord> records;
  };
  base::Result<CardDirectory> ReadCardDirectory(uint8_t slot);
  base::Result<std::vector<uint8_t>> ReadFileSequence(uint8_t slot, uint8_t number);
  base::Status WriteFileSequence(uint8_t slot, const SaveFileView& save);
  base::Status Track(base::Status status);
  base::Status OpenConnection();
  // Opens the connection unless it is open (a link failure when it cannot).
  base::Status Connected();
  base::Status LoadIcons(uint8_t slot, const std::vector<DirectoryRecord>& records,
                         std::vector<IconHeader>& icons);
  base::Status DeleteSequence(uint8_t slot, uint8_t number);
  // The header frame and `icon_flag`'s icon frames of the save whose first
  // frame is `frame`; the checksum and status words after them are not
  // examined (a card that cannot give an icon still lists).
  base::Status ReadHeader(uint8_t slot, uint16_t frame, uint8_t icon_flag, IconHeader& header);
  // `into.size()` bytes of card memory from frame `frame` (`what` names
  // them in a failure); the words after them are not examined.
  base::Status ReadFrames(uint8_t slot, uint16_t frame, std::span<uint8_t> into, const char* what);
  // The directory of `slot` read again: fails with Changed ("the card
  // changed since it was listed: ...; " and `outcome`) unless file
  // `chosen.number` is still `chosen`. A link failure is one as ever.
  base::Status StillListed(uint8_t slot, const ListedSave& chosen, const std::string& outcome);
  // Deletes file `replaces` (a number known to be right) and writes `save`.
  base::Status WriteReplacing(uint8_t slot, const SaveFileView& save, std::optional<uint8_t> replaces,
                              bool* deleted);
  // The whole card, one read.
  base::Result<std::vector<uint8_t>> ReadCardImage(uint8_t slot);
  // The whole card write of UploadCard, unrecorded.
  base::Status WriteCardImage(uint8_t slot, std::span<const uint8_t> image);
  base::Status PutBack(uint8_t slot, bool undo, bool force);

  CardHistory* m_history = nullptr;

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
