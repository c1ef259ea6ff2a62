/*
 * Turns the text of a libretro cheat file into one imported game, in two passes over its cheats.
 * Reader first walks the lines and gathers the keys into one entry per cheat number, so the keys
 * of a cheat may lie apart. Only after the last line are the entries converted in number order,
 * since a later key can still replace an earlier one. Problems become notes in the result and do
 * not stop the reading.
 */
#include "cheatsmith/core/libretro_cheats.h"

#include <map>
#include <optional>

#include "cheatsmith/core/cheat_lines.h"
#include "cheatsmith/core/cheat_text.h"
#include "cheatsmith/core/code_words.h"

namespace cheatsmith {
namespace {

// Cheat numbers longer than this are no cheat numbers.
constexpr size_t MAX_NUMBER_DIGITS = 9;

struct Key {
  bool count = false; // "cheats"
  uint32_t number = 0;
  std::string_view field; // "desc", "code", "enable", ...
};

// Splits "cheat12_desc" into number 12 and field "desc". The field is a view into the caller's
// text, so it lives only as long as that text.
std::optional<Key> ReadKey(std::string_view key) {
  if (key == "cheats") return Key{true, 0, {}};
  if (!key.starts_with("cheat")) return std::nullopt;
  key.remove_prefix(5);
  size_t digits = 0;
  uint32_t number = 0;
  while (digits < key.size() && key[digits] >= '0' && key[digits] <= '9') {
    number = number * 10 + static_cast<uint32_t>(key[digits] - '0');
    ++digits;
  }
  // Nine digits reach at most 999999999, which fits 32 bits; a longer number may have wrapped in
  // the loop but is refused here. The size test must come before key[digits] is read, as "cheat12"
  // ends right after its digits.
  if (digits == 0 || digits > MAX_NUMBER_DIGITS || digits >= key.size() || key[digits] != '_')
    return std::nullopt;
  return Key{false, number, key.substr(digits + 1)};
}

// The key of a "key = value" line, when it is one.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(0, equals));
}

bool IsCommentOrBlank(std::string_view line) {
  line = TrimBlanks(line);
  return line.empty() || line.front() == '#' || line.front() == ';';
}

struct Entry {
  uint32_t line = 0;
  // Optional, so that an empty name still counts as given: a second desc then marks the number as
  // used again.
  std::optional<std::string> desc;
  std::optional<std::string> code;
  uint32_t code_line = 0;
  bool on = false;
  bool memory_cheat = false; // an address for the emulator to poke, no code
};

class Reader {
public:
  Reader(std::string_view text, std::string_view file_name) : m_lines(text) {
    m_game.title = TitleFromFileName(file_name);
  }

  // Good for one call, as the result is moved out at the end.
  ImportResult Run() {
    std::string_view line;
    while (m_lines.Next(line)) {
      if (IsCommentOrBlank(line)) continue;
      const uint32_t number = m_lines.Number();
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) {
        Note({}, number, "not a key = value line; passed over");
        continue;
      }
      const std::optional<Key> key = ReadKey(TrimBlanks(line.substr(0, equals)));
      if (!key) continue; // keys of other programs
      const std::string value = Value(TrimBlanks(line.substr(equals + 1)), number);
      if (key->count) {
        m_declared = ReadOptionNumber(value);
        continue;
      }
      Take(*key, value, number);
    }
    Finish();
    return std::move(m_result);
  }

private:
  // The value without its quotes. A quoted value that does not close on its
  // line ends with the line, as the emulator reads it; the lines after it
  // are no keys and are passed over with a note each.
  std::string Value(std::string_view value, uint32_t number) {
    if (!value.starts_with('"')) return std::string(value);
    value.remove_prefix(1);
    // To the last quote of the line: a name may hold quotes of its own.
    const size_t close = value.rfind('"');
    // "Say "go"" in quotes keeps its inner pair; whatever follows the last quote is dropped.
    if (close != std::string_view::npos) return std::string(value.substr(0, close));
    Note({}, number, "a quoted value that does not close; taken to the end of its line");
    return std::string(value);
  }

  void Take(const Key& key, const std::string& value, uint32_t number) {
    // Any field name creates the entry, even one not handled below, so a lone "cheat5_other" key
    // still counts as a cheat and ends up left out for having no code.
    auto [place, fresh] = m_entries.try_emplace(key.number);
    Entry& entry = place->second;
    if (fresh) entry.line = number;
    // Later keys win, as in the emulator: a repeated number replaces the
    // cheat before it, which is then left out.
    if (key.field == "desc") {
      // The replaced cheat is counted as read here because Convert will see only the one that
      // takes its place; without this, more cheats could be left out than read.
      if (entry.desc) {
        ++m_result.cheats_read;
        LeftOut(CleanName(*entry.desc), entry.line,
                "its number (" + std::to_string(key.number) + ") is used again on line " +
                    std::to_string(number) + "; the later cheat kept");
        // Clears the old code, on state and address mark too, so none of them passes to the new
        // cheat.
        entry = Entry{};
        entry.line = number;
      }
      entry.desc = value;
    } else if (key.field == "code") {
      if (entry.code) {
        Note(CleanName(entry.desc.value_or("")), number,
             "cheat" + std::to_string(key.number) + "_code given again; the later one kept");
      }
      entry.code = value;
      entry.code_line = number;
    } else if (key.field == "enable") {
      // The match is exact: "True" leaves the cheat off, as does a missing key.
      entry.on = value == "true" || value == "1";
    } else if (key.field == "address" || key.field == "handler") {
      // Matters only when there is no code, where it picks the reason given; a cheat that also has
      // a code is converted from it.
      entry.memory_cheat = true;
    }
  }

  void Finish() {
    // Numbering is expected to start at 0. With cheats 0 and 3, expected is 1 when 3 arrives, and
    // the note says 1 to 2 are absent.
    std::optional<uint32_t> expected = 0;
    for (auto& [number, entry] : m_entries) {
      if (expected && number != *expected) {
        Note({}, entry.line,
             number == *expected + 1
                 ? "no cheat numbered " + std::to_string(*expected)
                 : "no cheats numbered " + std::to_string(*expected) + " to " + std::to_string(number - 1));
      }
      expected = number == UINT32_MAX ? std::nullopt : std::optional<uint32_t>(number + 1);
      Convert(number, entry);
    }
    // Compares with the count of distinct numbers, including cheats that were left out; a number
    // used twice counts once.
    if (m_declared && *m_declared != m_entries.size()) {
      Note({}, 0,
           "the file says " + std::to_string(*m_declared) + " cheats and holds " +
               std::to_string(m_entries.size()));
    }
    m_result.games.push_back(std::move(m_game));
  }

  void Convert(uint32_t number, Entry& entry) {
    ++m_result.cheats_read;
    ImportedCheat cheat;
    cheat.name = entry.desc ? CleanName(*entry.desc) : std::string();
    if (cheat.name.empty()) {
      cheat.name = "Cheat " + std::to_string(number);
      Note({}, entry.line, "cheat" + std::to_string(number) + " has no name; called \"" + cheat.name + "\"");
    }
    cheat.on = entry.on;
    cheat.line = entry.line;
    // Points at the code when there is one, since the notes below concern it; code_line stays 0
    // until a code key is read.
    const uint32_t line = entry.code_line ? entry.code_line : entry.line;
    if (!entry.code) {
      LeftOut(cheat.name, line,
              entry.memory_cheat ? "an address and a value for the emulator to write, no code" : "no code");
      return;
    }
    // The words are views into entry.code, which must stay unchanged while they are in use.
    const std::vector<std::string_view> words = SplitWords(*entry.code, "+ \t:");
    const CodeWords codes = ReadCodeWords(words);
    // One bad word drops the whole cheat, so a cheat is never imported with part of its codes.
    if (!codes.Ok()) {
      LeftOut(cheat.name, line, codes.failure);
      return;
    }
    if (codes.HasWildcards()) Note(cheat.name, line, "'?' digits (to be typed in) taken as 0");
    for (const WildCodeLine& code : codes.lines) cheat.lines.push_back(code.line);
    m_game.cheats.push_back(std::move(cheat));
  }

  void Note(std::string cheat, uint32_t line, std::string reason) {
    m_result.notes.push_back({NoteKind::kNote, {}, std::move(cheat), line, std::move(reason)});
  }
  // Call once at most for each cheat counted in cheats_read, as Converted() subtracts one count
  // from the other.
  void LeftOut(std::string cheat, uint32_t line, std::string reason) {
    ++m_result.cheats_left_out;
    m_result.notes.push_back({NoteKind::kLeftOut, {}, std::move(cheat), line, std::move(reason)});
  }

  CheatLines m_lines;
  // Ordered by number, which Finish relies on to find gaps and to output the cheats in order.
  std::map<uint32_t, Entry> m_entries;
  std::optional<uint32_t> m_declared;
  ImportedGame m_game;
  ImportResult m_result;
};

} // namespace

bool LooksLikeLibretroCheats(std::string_view text) {
  CheatLines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (IsCommentOrBlank(line)) continue;
    const std::optional<std::string_view> key = KeyOf(line);
    // The first line that is neither blank nor a comment decides alone. The value is not looked
    // at, so "cheats = x" passes too.
    return key && ReadKey(*key);
  }
  return false;
}

ImportResult ReadLibretroCheats(std::string_view text, std::string_view file_name) {
  return Reader(text, file_name).Run();
}

} // namespace cheatsmith
