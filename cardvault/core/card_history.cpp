/*
 * Keeps an undo log and whole card images for a card, in a folder named by the hash of the card's
 * key. Record stores the image from before a change with a pending entry, and Finish sets the
 * outcome under the id that Record returned. The log's position divides the entries: those from it
 * on count as undone and can be redone until the next Record drops them. No log stays in memory:
 * Record, Finish and SetPosition load the file, change it and write it back whole, so two of them
 * must not overlap on one card.
 */
#include "cardvault/core/card_history.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/card_geometry.h"
#include "base/file_io.h"
#include "base/integer_text.h"
#include "link/port_settings.h"

namespace cardvault {
namespace {

// Load compares the first line with this text exactly, so changing it makes Load ignore the logs
// already on disk.
constexpr std::string_view LOG_HEADER = "cardvault history 1";
// A log of MAX_HISTORY_SIZE entries with long names stays well below this.
constexpr size_t MAX_LOG_SIZE = 16 << 20;

// Spaces and line ends would split the log's words and lines, so they become % and two hex digits,
// as does % itself: "A B%" is written "A%20B%25".
std::string Escape(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < '!' || b > '~' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%4" has size 2, and 0 + 2 >= 2 refuses it, while the size 3 of
    // "%41" lets it through.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto value = base::ParseInteger<uint8_t>(text.substr(i + 1, 2), base::Radix::Hexadecimal);
    if (!value) return std::nullopt;
    out += static_cast<char>(*value);
    i += 2;
  }
  return out;
}

std::string Hex64(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::optional<uint64_t> ParseHex64(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  auto value = base::ParseInteger<uint64_t>(text, base::Radix::Hexadecimal);
  if (!value) return std::nullopt;
  return *value;
}

// Runs of spaces give no empty words. The results are views into `line`, good only until the
// caller reads the next line into it.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at <= line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::optional<HistoryState> StateNamed(std::string_view name) {
  // A new state has to be listed here as well as in HistoryStateName, or entries saved with it
  // will not read back.
  for (HistoryState state : {HistoryState::Pending, HistoryState::Done, HistoryState::Failed})
    if (HistoryStateName(state) == name) return state;
  return std::nullopt;
}

// One "entry" line's words after "entry", or nothing when they do not read.
std::optional<HistoryEntry> ParseEntry(const std::vector<std::string_view>& words) {
  // Seven words are the least: "entry", id, state, time, hash before, hash after and operation.
  // Saves begin at word 7, so a change that names none, such as format%20card, ends with its
  // operation.
  if (words.size() < 7) return std::nullopt;
  HistoryEntry entry;
  const auto id = base::ParseInteger<uint64_t>(words[1]);
  const auto state = StateNamed(words[2]);
  const auto time = base::ParseInteger<int64_t>(words[3]);
  const auto before = ParseHex64(words[4]);
  auto operation = Unescape(words[6]);
  if (!id || *id == 0 || !state || !time || !before || !operation) return std::nullopt;
  entry.id = *id;
  entry.state = *state;
  entry.time = *time;
  entry.before_hash = *before;
  // FormatLog writes "-" while there is no after hash, which keeps "not known" apart from a hash
  // of zero.
  if (words[5] != "-") {
    entry.after_hash = ParseHex64(words[5]);
    if (!entry.after_hash) return std::nullopt;
  }
  entry.operation = std::move(*operation);
  for (size_t i = 7; i < words.size(); ++i) {
    auto save = Unescape(words[i]);
    if (!save) return std::nullopt;
    entry.saves.push_back(std::move(*save));
  }
  return entry;
}

// The position line must come before the entries, because Load corrects the position as it meets
// entries it has to skip.
std::string FormatLog(const HistoryLog& log) {
  std::string text = std::string(LOG_HEADER) + "\nkey " + Escape(log.key) + "\nposition " +
                     std::to_string(log.position) + "\n";
  for (const HistoryEntry& e : log.entries) {
    text += "entry " + std::to_string(e.id) + " " + std::string(HistoryStateName(e.state)) + " " +
            std::to_string(e.time) + " " + Hex64(e.before_hash) + " " +
            (e.after_hash ? Hex64(*e.after_hash) : "-") + " " + Escape(e.operation);
    for (const std::string& save : e.saves) text += " " + Escape(save);
    text += "\n";
  }
  return text;
}

std::string ImagePath(const std::string& folder, uint64_t id, const char* which) {
  return folder + "/" + std::to_string(id) + "." + which;
}

// Looks at type and size only, so that Load need not read 131072 bytes for each entry. The content
// is compared with its hash in ReadImage, once the image is wanted.
bool IsCardImage(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) &&
         std::filesystem::file_size(path, error) == base::CARD_SIZE && !error;
}

base::Result<std::vector<uint8_t>> ReadImage(const std::string& path, std::optional<uint64_t> hash,
                                             uint64_t id) {
  auto bytes = base::ReadWholeFile(path, base::CARD_SIZE);
  const std::string damaged = "history entry " + std::to_string(id) + " is damaged: ";
  if (!bytes) return base::Error(base::ErrorCode::BadFormat, damaged + bytes.Failure().Message());
  if (bytes->size() != base::CARD_SIZE)
    return base::Error(base::ErrorCode::BadFormat, damaged + path + " holds " +
                                                       std::to_string(bytes->size()) +
                                                       " bytes, expected 131072");
  if (hash && CardHash(*bytes) != *hash)
    return base::Error(base::ErrorCode::BadFormat, damaged + path + " is not the card image it recorded");
  return std::move(*bytes);
}

using Sync = base::AtomicFile::Sync;

base::Status WriteFile(const std::string& path, std::span<const uint8_t> bytes, Sync sync) {
  if (auto s = base::WriteFileAtomically(path, bytes, sync); !s)
    return base::Error(base::ErrorCode::Io, "the card's history cannot be written: " + s.Failure().Message());
  return {};
}

} // namespace

// These words are stored in the log and read back by StateNamed, so changing one makes existing
// entries unreadable.
std::string_view HistoryStateName(HistoryState state) {
  switch (state) {
  case HistoryState::Done:
    return "done";
  case HistoryState::Failed:
    return "failed";
  case HistoryState::Pending:
    break;
  }
  return "pending";
}

// This is 64-bit FNV-1a, with the multiplication wrapping on overflow. Its results are stored in
// logs and name the folders, so another hash would cut off the history already kept.
uint64_t CardHash(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string HistoryKeyOf(const comms::PortSettings& settings, uint8_t slot) {
  const std::string& path = settings.card_paths[slot & 1];
  if (settings.transport == comms::Transport::BuiltIn && !path.empty()) {
    std::error_code error;
    // A file not made yet has the name it will have once made.
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    // The canonical path lets a symbolic link and its target share one history. The "file" and
    // "port" prefixes keep the two kinds of key apart.
    return "file " + (error ? path : canonical.string());
  }
  return "port " + comms::DescribePort(settings) + ", slot " + std::to_string(slot);
}

std::string DefaultHistoryFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The base directory rules ignore a relative path.
  if (data && data[0] == '/') return std::string(data) + "/cardvault/history";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/cardvault/history";
  // An empty result means there is no place for a history: with such a folder Load gives an empty
  // log and Record refuses.
  return {};
}

// Hashing gives a folder name without slashes whatever the key holds. Two keys with the same hash
// would share a folder, which Load notices by the log's key line.
std::string CardHistory::CardFolder(const std::string& key) const {
  return m_folder + "/" +
         Hex64(CardHash(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size())));
}

base::Result<HistoryLog> CardHistory::Load(const std::string& key) const {
  HistoryLog log;
  log.key = key;
  if (m_folder.empty()) return log;
  const std::string folder = CardFolder(key);
  const std::string path = folder + "/log";
  auto bytes = base::ReadWholeFile(path, MAX_LOG_SIZE);
  if (!bytes) {
    // A log not written yet is an ordinary empty history. Other read failures are errors, so that
    // Record does not replace a log it could not read.
    if (bytes.Failure().Code() == base::ErrorCode::NotFound) return log;
    return base::Error(base::ErrorCode::Io,
                       "the card's history cannot be read: " + bytes.Failure().Message());
  }
  const std::string text(bytes->begin(), bytes->end());
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  size_t position = 0;
  auto problem = [&](const std::string& why) {
    log.problems.push_back(path + ": line " + std::to_string(number) + ": " + why + "; skipped");
  };
  while (std::getline(lines, line)) {
    ++number;
    if (number == 1) {
      if (line != LOG_HEADER) {
        log.problems.push_back(path + ": not a card history (line 1); nothing of it is used");
        return log;
      }
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "key" && words.size() == 2) {
      const auto stored = Unescape(words[1]);
      if (!stored || *stored != key) {
        log.problems.push_back(path + ": the history of another card; nothing of it is used");
        // Images of another card must not be offered for this one, so entries read ahead of the
        // key line go as well.
        log.entries.clear();
        return log;
      }
    } else if (words[0] == "position" && words.size() == 2) {
      const auto value = base::ParseInteger<size_t>(words[1]);
      if (value)
        position = *value;
      else
        problem("expected a position, found \"" + std::string(words[1]) + "\"");
    } else if (words[0] == "entry") {
      auto entry = ParseEntry(words);
      if (!entry) {
        problem("an entry that does not read");
      } else if (!log.entries.empty() && entry->id <= log.entries.back().id) {
        // Ids must rise strictly, since Record derives the next one from the last entry and the
        // image files are named by id.
        problem("entry " + std::to_string(entry->id) + " out of order");
      } else if (!IsCardImage(ImagePath(folder, entry->id, "before"))) {
        problem("entry " + std::to_string(entry->id) + " has no whole card image (" +
                ImagePath(folder, entry->id, "before") + ")");
      } else {
        // The position counted the entries as written; one skipped before
        // it moves it down with it.
        log.entries.push_back(std::move(*entry));
        continue;
      }
      // Reached only for a skipped entry; it moves the position if it lay before it. With position
      // 3 and entries 1 to 4, losing entry 2 finds one entry kept, 1 < 3, so the position becomes
      // 2 and still falls right after entry 3. Losing entry 4 finds three kept and changes
      // nothing.
      if (log.entries.size() < position) --position;
    } else {
      problem("expected key, position or entry");
    }
  }
  // A position past the last entry is brought back to the end, which keeps Record's begin() +
  // position in range.
  log.position = std::min(position, log.entries.size());
  return log;
}

base::Status CardHistory::Save(const HistoryLog& log, Sync sync) const {
  const std::string text = FormatLog(log);
  return WriteFile(CardFolder(log.key) + "/log",
                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), sync);
}

base::Result<uint64_t> CardHistory::Record(const std::string& key, std::span<const uint8_t> before,
                                           std::string operation, std::vector<std::string> saves,
                                           int64_t time, uint32_t limit) {
  if (m_folder.empty())
    return base::Error(base::ErrorCode::Io,
                       "the card's history cannot be written: neither XDG_DATA_HOME nor HOME is set");
  if (before.size() != base::CARD_SIZE)
    return base::Error(base::ErrorCode::BadValue, "card history: expected a 131072-byte card image");
  auto loaded = Load(key);
  if (!loaded) return loaded.Failure();
  HistoryLog log = std::move(*loaded);
  const std::string folder = CardFolder(key);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    return base::Error(base::ErrorCode::Io,
                       "the card's history cannot be written: " + folder + ": " + error.message());
  // A new change ends the redo of what was undone; the oldest entries go
  // beyond the limit.
  std::vector<HistoryEntry> dropped(log.entries.begin() + static_cast<ptrdiff_t>(log.position),
                                    log.entries.end());
  log.entries.resize(log.position);
  // Leaves room for the entry about to be added, which is stored even when the limit is 0. With
  // limit 3, position 3 and entries 1 to 4, entry 4 is dropped as undone, keep is 2, and entry 1
  // goes too; 2 and 3 stay beside the new one.
  const size_t keep = limit == 0 ? 0 : limit - 1;
  if (log.entries.size() > keep) {
    const auto cut = log.entries.begin() + static_cast<ptrdiff_t>(log.entries.size() - keep);
    dropped.insert(dropped.end(), log.entries.begin(), cut);
    log.entries.erase(log.entries.begin(), cut);
  }
  HistoryEntry entry;
  entry.id = 1;
  if (!log.entries.empty()) entry.id = log.entries.back().id + 1;
  // The new id must also exceed the dropped ones, whose files are still there. If entry 4 was
  // dropped and its number used again, the new image would overwrite 4.before while the log on
  // disk still names it, and the clean-up below would then delete it.
  for (const HistoryEntry& gone : dropped) entry.id = std::max(entry.id, gone.id + 1);
  entry.state = HistoryState::Pending;
  entry.time = time;
  entry.before_hash = CardHash(before);
  entry.operation = std::move(operation);
  entry.saves = std::move(saves);
  // The image and the log that names it reach the disk before the card is
  // touched; the log's commit syncs the folder, with the image's new name.
  if (auto s = WriteFile(ImagePath(folder, entry.id, "before"), before, Sync::FileOnly); !s)
    return s.Failure();
  log.entries.push_back(entry);
  log.position = log.entries.size();
  if (auto s = Save(log, Sync::FileAndFolder); !s) return s.Failure();
  // Only once the log no longer names them.
  for (const HistoryEntry& gone : dropped) {
    // Failures to remove are ignored: an entry often has no after image, and a leftover file is
    // not named by the log.
    std::filesystem::remove(ImagePath(folder, gone.id, "before"), error);
    std::filesystem::remove(ImagePath(folder, gone.id, "after"), error);
  }
  return entry.id;
}

base::Status CardHistory::Finish(const std::string& key, uint64_t id, HistoryState state,
                                 std::optional<uint64_t> after_hash) {
  auto log = Load(key);
  if (!log) return log.Failure();
  for (HistoryEntry& entry : log->entries) {
    if (entry.id != id) continue;
    entry.state = state;
    entry.after_hash = after_hash;
    // Lost in a crash, the entry stays pending: undo then asks before
    // writing over a card it cannot tell from the change's.
    return Save(*log, Sync::None);
  }
  // An entry that Load skipped, for instance because its before image is gone, is not found
  // either.
  return base::Error(base::ErrorCode::NotFound, "card history: no entry " + std::to_string(id));
}

base::Status CardHistory::SetPosition(const std::string& key, size_t position) {
  auto log = Load(key);
  if (!log) return log.Failure();
  // Only the mark moves; the entries stay, so that an undone change can still be redone. Writing
  // the card itself is left to the caller.
  log->position = std::min(position, log->entries.size());
  return Save(*log, Sync::FileAndFolder);
}

base::Result<std::vector<uint8_t>> CardHistory::BeforeImage(const std::string& key,
                                                            const HistoryEntry& entry) const {
  // The recorded hash goes along, so an image of the right size with other content is refused
  // instead of being handed back.
  return ReadImage(ImagePath(CardFolder(key), entry.id, "before"), entry.before_hash, entry.id);
}

base::Result<std::vector<uint8_t>> CardHistory::AfterImage(const std::string& key,
                                                           const HistoryEntry& entry) const {
  // No hash is passed, so reading the file and its size are what is checked here.
  return ReadImage(ImagePath(CardFolder(key), entry.id, "after"), std::nullopt, entry.id);
}

base::Status CardHistory::KeepAfterImage(const std::string& key, uint64_t id,
                                         std::span<const uint8_t> image) {
  // Not waited for: only the redo of this change depends on it, and the
  // position's commit that follows syncs the folder.
  return WriteFile(ImagePath(CardFolder(key), id, "after"), image, Sync::None);
}

} // namespace cardvault
