/*
 * Builds the text that the card, history, sound and scan listings print, in a version for people
 * and a JSON version of the same data. The text functions format short fields in a fixed stack
 * buffer and append card names and titles directly to the result string. The JSON functions fill
 * an nlohmann document and dump it. Save names and titles go through ShiftJisToUtf8 in both
 * versions, and text output then passes them through ShowControlBytes. The functions share no
 * state and only read their arguments, so they can be called in any order.
 */
#include "cartctl/core/listings.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "base/card_geometry.h"
#include "cardvault/core/icon.h"
#include "cartctl/core/terminal_text.h"
#include "platform/shift_jis.h"
#include "soundscope/core/sound_files.h"

namespace cartctl {
namespace {

// Names are ASCII on the card, but nothing stops a card holding other bytes.
std::string NameUtf8(const cardvault::DirectoryRecord& record) {
  // nlohmann's dump throws on a string that is not valid UTF-8, so the name must be converted
  // before it enters a document.
  return platform::ShiftJisToUtf8(record.Name());
}

// "NN  NAME  B block(s)  F frame(s)  TITLE" without the line's end.
std::string SaveLine(const std::string& number, const std::string& name_bytes, uint32_t blocks, uint32_t frames,
                     const std::string& title_bytes) {
  std::string out;
  char line[96];
  // The name padded to 23 bytes, however long its escapes make it.
  std::string name = ShowControlBytes(platform::ShiftJisToUtf8(name_bytes));
  // The size test keeps resize from cutting a longer name; such a name stays whole and pushes the
  // later columns right. The width counts UTF-8 bytes, not terminal columns.
  if (name.size() < 23) name.resize(23, ' ');
  std::snprintf(line, sizeof line, "%2s  ", number.c_str());
  out += line;
  out += name;
  // The singular gets a space in place of the "s", so "1 block " and "2 blocks" take the same
  // width and the columns stay in line.
  std::snprintf(line, sizeof line, "  %2u block%s  %u frame%s  ", blocks, blocks == 1 ? " " : "s", frames,
                frames == 1 ? " " : "s");
  out += line;
  // Appended outside the fixed buffer, so a long title is not truncated. Escaping comes after
  // conversion and therefore sees the bytes that are printed.
  out += ShowControlBytes(platform::ShiftJisToUtf8(title_bytes));
  return out;
}

std::string UtcTime(int64_t seconds, const char* format) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r gives null when the year does not fit in its int field; the listing then shows "?"
  // and carries on with the other entries.
  if (!gmtime_r(&time, &parts)) return "?";
  // The longer format used here, the JSON one, takes 20 characters with a four-digit year. Even a
  // signed ten-digit year needs only 28 bytes with the NUL, so strftime has room.
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

} // namespace

std::string CardHistoryText(const cardvault::HistoryLog& log) {
  std::string out;
  char line[64];
  for (size_t n = 0; n < log.entries.size(); ++n) {
    const cardvault::HistoryEntry& e = log.entries[n];
    std::snprintf(line, sizeof line, "%3zu  ", n + 1);
    out += line + UtcTime(e.time, "%Y-%m-%d %H:%M:%S") + "  ";
    std::string operation = e.operation;
    if (operation.size() < 18) operation.resize(18, ' ');
    // Entries before log.position are in force and those from it on are undone. With five entries
    // and position 3, changes 4 and 5 are marked undone, undo takes back change 3 and redo makes
    // change 4 again.
    std::string state =
        std::string(cardvault::HistoryStateName(e.state)) + (n < log.position ? "" : ", undone");
    // Fifteen is the length of "pending, undone", the longest state text.
    if (state.size() < 15) state.resize(15, ' ');
    out += operation + "  " + state + " ";
    // A change that names no saves would end in column padding, which the trim below removes. The
    // time already written on this line stops the trim from reaching the line before.
    for (size_t i = 0; i < e.saves.size(); ++i)
      out += (i ? ", " : " ") + ShowControlBytes(platform::ShiftJisToUtf8(e.saves[i]));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
  if (log.entries.empty()) return "no changes recorded for this card\n";
  out += log.position == 0 ? "undo: nothing" : "undo: takes back change " + std::to_string(log.position);
  // At or past the last entry there is nothing to redo; otherwise the zero-based index of the next
  // change is printed as its one-based number.
  out += log.position >= log.entries.size()
             ? "; redo: nothing\n"
             : "; redo: makes change " + std::to_string(log.position + 1) + " again\n";
  return out;
}

std::string CardHistoryJson(const cardvault::HistoryLog& log, uint8_t slot) {
  nlohmann::json changes = nlohmann::json::array();
  for (size_t n = 0; n < log.entries.size(); ++n) {
    const cardvault::HistoryEntry& e = log.entries[n];
    nlohmann::json saves = nlohmann::json::array();
    // Control bytes are left in here, because the JSON writer escapes them itself.
    for (const std::string& save : e.saves) saves.push_back(platform::ShiftJisToUtf8(save));
    // The state stays a bare word and "undone" is a separate boolean, so a reader need not take
    // apart a text such as "done, undone".
    changes.push_back({{"number", n + 1},
                       {"time", UtcTime(e.time, "%Y-%m-%dT%H:%M:%SZ")},
                       {"operation", e.operation},
                       {"saves", saves},
                       {"state", cardvault::HistoryStateName(e.state)},
                       {"undone", n >= log.position}});
  }
  nlohmann::json doc = {{"slot", slot}, {"key", log.key}, {"position", log.position}, {"changes", changes}};
  // Written on a single line, unlike the indented documents of the other JSON functions here.
  return doc.dump() + "\n";
}

std::string CardListText(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks,
                         std::span<const DeletedEntry> deleted) {
  std::string out;
  char line[96];
  for (size_t n = 0; n < records.size(); ++n) {
    const auto& r = records[n];
    out += SaveLine(std::to_string(n), r.Name(), r.BlockCount(), cardvault::IconFrameCount(r.IconFlag()), r.Title());
    out += '\n';
  }
  for (size_t n = 0; n < deleted.size(); ++n) {
    const DeletedEntry& d = deleted[n];
    // Deleted saves count from 0 again, and the "d" keeps d0 apart from save 0. The total line
    // below counts only the live records.
    out += SaveLine("d" + std::to_string(n), d.name, d.blocks, d.icon_frames, d.title);
    out += d.obstacle.empty() ? "  (deleted)" : "  (deleted, cannot be restored: " + ShowControlBytes(d.obstacle) + ")";
    out += '\n';
  }
  // used_blocks above the card's total would wrap the unsigned subtraction to a huge number, so
  // free is held at 0: 16 used of 15 gives 0 free.
  std::snprintf(line, sizeof line, "%zu save%s, %u of %zu blocks used, %u free\n", records.size(),
                records.size() == 1 ? "" : "s", used_blocks, base::CARD_DATA_BLOCKS,
                used_blocks > base::CARD_DATA_BLOCKS
                    ? 0u
                    : static_cast<unsigned>(base::CARD_DATA_BLOCKS - used_blocks));
  out += line;
  return out;
}

std::string CardListJson(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks,
                         uint8_t slot, std::span<const DeletedEntry> deleted) {
  nlohmann::json saves = nlohmann::json::array();
  for (size_t n = 0; n < records.size(); ++n) {
    const auto& r = records[n];
    saves.push_back({{"number", n},
                     {"name", NameUtf8(r)},
                     {"blocks", r.BlockCount()},
                     {"icon_frames", cardvault::IconFrameCount(r.IconFlag())},
                     {"title", platform::ShiftJisToUtf8(r.Title())}});
  }
  for (size_t n = 0; n < deleted.size(); ++n) {
    const DeletedEntry& d = deleted[n];
    // These go into the same array as the live saves and reuse their numbers, so "number" alone
    // does not identify an entry. Only deleted entries carry the "deleted" key.
    nlohmann::json entry = {{"number", n},
                            {"name", platform::ShiftJisToUtf8(d.name)},
                            {"blocks", d.blocks},
                            {"icon_frames", d.icon_frames},
                            {"title", platform::ShiftJisToUtf8(d.title)},
                            {"deleted", true},
                            {"restorable", d.obstacle.empty()}};
    if (!d.obstacle.empty()) entry["obstacle"] = d.obstacle;
    saves.push_back(std::move(entry));
  }
  const uint32_t free_blocks =
      used_blocks > base::CARD_DATA_BLOCKS ? 0 : base::CARD_DATA_BLOCKS - used_blocks;
  const nlohmann::json doc = {
      {"slot", slot}, {"used_blocks", used_blocks}, {"free_blocks", free_blocks}, {"saves", saves}};
  return doc.dump(2) + "\n";
}

std::string SoundListText(std::span<const SampleEntry> samples) {
  std::string out;
  char line[80];
  for (const SampleEntry& s : samples) {
    // Six digits are enough for a sample that fills sound memory, 0x80000 or 524288 bytes.
    std::snprintf(line, sizeof line, "%s  %6u bytes%s\n", soundscope::SampleName(s.offset).c_str(), s.bytes,
                  s.has_end ? "" : "  (no end block)");
    out += line;
  }
  std::snprintf(line, sizeof line, "%zu sample%s\n", samples.size(), samples.size() == 1 ? "" : "s");
  out += line;
  return out;
}

std::string SoundListJson(std::span<const SampleEntry> samples) {
  nlohmann::json list = nlohmann::json::array();
  for (const SampleEntry& s : samples) {
    // The offset is given twice: as a number for programs, and as the name that the text listing
    // shows.
    list.push_back({{"offset", s.offset},
                    {"name", soundscope::SampleName(s.offset)},
                    {"bytes", s.bytes},
                    {"complete", s.has_end}});
  }
  return nlohmann::json{{"samples", list}}.dump(2) + "\n";
}

std::string ScanListText(std::span<const soundscope::FoundSample> samples) {
  std::string out;
  char line[160];
  for (const soundscope::FoundSample& s : samples) {
    // Loop ends are treated as a pair: loop_start decides whether both are printed, so whoever
    // fills a FoundSample has to set them together.
    const std::string loop = s.loop_start ? "loop " + std::to_string(*s.loop_start) + "-" + std::to_string(*s.loop_end)
                                          : std::string("no loop");
    const std::string rate = s.rate ? std::to_string(*s.rate) : std::string("-");
    // The casts make the arguments match the long long formats whatever integer type the fields
    // have.
    std::snprintf(line, sizeof line, "%08llX  %6u blocks  %8llu bytes  %-17s  %6s Hz  %s%s\n",
                  static_cast<unsigned long long>(s.offset), s.blocks, static_cast<unsigned long long>(s.Bytes()),
                  loop.c_str(), rate.c_str(), soundscope::OriginText(s).c_str(),
                  s.has_end_block ? "" : "  (no end block)");
    out += line;
  }
  std::snprintf(line, sizeof line, "%zu sample%s\n", samples.size(), samples.size() == 1 ? "" : "s");
  out += line;
  return out;
}

std::string ScanListJson(std::span<const soundscope::FoundSample> samples) {
  nlohmann::json list = nlohmann::json::array();
  // A missing value becomes null instead of a left-out key, so the entries all have the same keys.
  const auto or_null = [](const std::optional<uint32_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  for (const soundscope::FoundSample& s : samples) {
    list.push_back({{"offset", s.offset},
                    {"blocks", s.blocks},
                    {"bytes", s.Bytes()},
                    {"complete", s.has_end_block},
                    {"loop_start", or_null(s.loop_start)},
                    {"loop_end", or_null(s.loop_end)},
                    {"rate", or_null(s.rate)},
                    {"source", soundscope::OriginText(s)}});
  }
  return nlohmann::json{{"samples", list}}.dump(2) + "\n";
}

} // namespace cartctl
