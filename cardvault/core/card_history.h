#pragma once

// A card's history: the whole card image before each change the suite made
// to it, so that any change can be undone and redone. The card manager's
// window and cartctl keep and share the same histories.
//
// One history per card: per card file (the built-in cartridge's slot backed
// by a file, keyed by the file's canonical path) and per slot of any other
// cartridge (keyed by the port and the slot); see HistoryKeyOf. They are
// kept under the user's data folder:
//
//   $XDG_DATA_HOME/cardvault/history/     (~/.local/share when unset)
//     <16 hex digits>/                     one card: FNV-1a 64 of its key
//       log                                the entries, text (below)
//       <id>.before                        131072 bytes: the card before change <id>
//       <id>.after                         131072 bytes: the card as undo found it,
//                                          put back by redo (only once undone)
//
// The log, one item a line:
//
//   cardvault history 1
//   key <key>
//   position <n>            entries 1..n are in effect; n+1.. were undone (redo)
//   entry <id> <state> <time> <before> <after> <operation> [<save> ...]
//
// <id> counts up from 1 for the card; <state> is pending (recorded, the
// change not yet over), done or failed; <time> is seconds since 1970 (UTC);
// <before> and <after> are the FNV-1a 64 hashes (16 hex digits) of the card
// before and after the change, <after> "-" while unknown (the card could not
// be read after a failure). The key, the operation and the save names are
// bytes with every byte outside '!'..'~' and every '%' written %XX.
//
// Every file is replaced whole (base::AtomicFile), the image before the log
// that names it; both are on the disk before the card is touched. How a
// change ended, and the image undo keeps for redo, are written without
// waiting for the disk: a crash may leave that entry pending (undo then
// asks), and an undo or redo whose position was lost finds the card as it
// would make it and only moves the position. A log line that does not read, or an entry whose image is
// missing or of the wrong size, is skipped and said so in Problems(); an
// image whose hash does not match its entry is refused when it would be put
// back. Nothing here touches the card: CardSession records through it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"

namespace comms {
struct PortSettings;
}

namespace cardvault {

enum class HistoryState : uint8_t {
  Pending, // recorded before the change; the change never said how it ended
  Done,
  Failed,
};

// "pending", "done", "failed".
std::string_view HistoryStateName(HistoryState state);

struct HistoryEntry {
  uint64_t id = 0;
  HistoryState state = HistoryState::Pending;
  int64_t time = 0;                   // seconds since 1970, UTC
  uint64_t before_hash = 0;           // of the card image before the change
  std::optional<uint64_t> after_hash; // of the card after it, when it could be read
  std::string operation;              // "upload file", "delete file", ...
  std::vector<std::string> saves;     // the save names involved (card bytes)
};

// One card's history as the log holds it.
struct HistoryLog {
  std::string key;
  std::vector<HistoryEntry> entries; // oldest first
  size_t position = 0;               // entries [0, position) are in effect
  std::vector<std::string> problems; // the entries skipped, and why
};

// FNV-1a 64 of `bytes`.
uint64_t CardHash(std::span<const uint8_t> bytes);

// The key of the card in `slot` behind `settings`: "file <canonical path>"
// for a card file (or card reader) of the built-in cartridge, otherwise
// "port <port>, slot <n>".
std::string HistoryKeyOf(const comms::PortSettings& settings, uint8_t slot);

// $XDG_DATA_HOME/cardvault/history, or ~/.local/share/cardvault/history
// when XDG_DATA_HOME is unset or not absolute; empty when HOME is unset too.
std::string DefaultHistoryFolder();

class CardHistory {
public:
  // `folder` holds one folder per card (made when first written).
  explicit CardHistory(std::string folder = DefaultHistoryFolder()) : m_folder(std::move(folder)) {}

  const std::string& Folder() const { return m_folder; }

  // The history of `key`; an empty one when none was kept. Fails (Io) only
  // when the log is there and cannot be read.
  base::Result<HistoryLog> Load(const std::string& key) const;

  // Records a change about to be made: drops the entries undone (a new
  // change ends their redo), keeps at most `limit` entries with this one,
  // writes `before` (a whole card image) and the log. Returns the new
  // entry's id; on a failure the card is not to be touched.
  base::Result<uint64_t> Record(const std::string& key, std::span<const uint8_t> before,
                                std::string operation, std::vector<std::string> saves, int64_t time,
                                uint32_t limit);
  // How the change `id` ended.
  base::Status Finish(const std::string& key, uint64_t id, HistoryState state,
                      std::optional<uint64_t> after_hash);
  // Moves the position (after an undo or redo put an image back).
  base::Status SetPosition(const std::string& key, size_t position);

  // The image before change `id`, checked against its hash (BadFormat
  // when damaged).
  base::Result<std::vector<uint8_t>> BeforeImage(const std::string& key, const HistoryEntry& entry) const;
  // The image undo found after change `id`, for redo.
  base::Result<std::vector<uint8_t>> AfterImage(const std::string& key, const HistoryEntry& entry) const;
  base::Status KeepAfterImage(const std::string& key, uint64_t id, std::span<const uint8_t> image);

private:
  std::string CardFolder(const std::string& key) const;
  base::Status Save(const HistoryLog& log, base::AtomicFile::Sync sync) const;

  std::string m_folder;
};

} // namespace cardvault
