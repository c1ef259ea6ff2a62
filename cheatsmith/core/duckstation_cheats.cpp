/*
 * Reads a DuckStation cheat file into one ImportedGame, with notes on what was left out or
 * adjusted. Run goes line by line and collects a heading's keys and words in m_section; Close,
 * called at the next heading and at the end, judges the section and hands it to Convert, which
 * makes codes through Add. The judgement waits for the whole section because its type and options
 * may come after its code lines. The free functions at the end recognise such a file and draw a
 * serial or title from its name or comments.
 */
#include "cheatsmith/core/duckstation_cheats.h"

#include "cheatsmith/core/cheat_lines.h"
#include "cheatsmith/core/cheat_text.h"
#include "cheatsmith/core/code_words.h"

namespace cheatsmith {
namespace {

bool IsComment(std::string_view line) { return line.starts_with(';') || line.starts_with('#'); }

std::optional<std::string_view> SectionName(std::string_view line) {
  if (!line.starts_with('[')) return std::nullopt;
  // Takes the last ']', so a name may hold brackets: "[Lives [P1]]" gives "Lives [P1]".
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return line.substr(1, close - 1);
}

// "Key = value" with a key of letters and digits.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  // Splits at the first '=', so the value may hold more of them. Any other character in the key
  // makes this no key line, and Run then reads it as code words.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  if (key.empty()) return std::nullopt;
  for (char c : key) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return std::nullopt;
  }
  return std::pair{key, TrimBlanks(line.substr(equals + 1))};
}

// A prefix of the same size is the whole text, so this is equality without regard to case.
bool Same(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

struct Choice {
  std::string name;
  std::optional<uint32_t> number;
};

struct Section {
  std::string name; // as written, for notes and --option
  uint32_t line = 0;
  std::string type;
  bool ignore = false;
  std::vector<Choice> choices;
  std::optional<std::pair<uint32_t, uint32_t>> range;
  // Views rather than copies: Close has to turn them into codes while the text they point into
  // still exists.
  std::vector<std::string_view> words;
  std::string failure; // a line that is not a code line
  uint32_t failure_line = 0;
};

class Reader {
public:
  Reader(std::string_view text, std::string_view file_name, const ImportOptions& options)
      : m_text(text), m_options(options) {
    m_game.title = TitleFromFileName(file_name);
    m_game.serial = SerialFromFileName(file_name);
  }

  ImportResult Run() {
    CheatLines lines(m_text);
    std::string_view raw;
    bool titled = false;
    while (lines.Next(raw)) {
      const std::string_view line = TrimBlanks(raw);
      const uint32_t number = lines.Number();
      if (line.empty()) continue;
      if (IsComment(line)) {
        // The first CHTDB comment settles the title. If its title is empty, the one from the file
        // name stays.
        if (!titled) {
          if (std::optional<std::string> title = TitleFromChtdbLine(line)) {
            if (!title->empty()) m_game.title = *title;
            titled = true;
          }
        }
        continue;
      }
      if (std::optional<std::string_view> name = SectionName(line)) {
        Close();
        m_section = Section{};
        m_section->name = std::string(*name);
        m_section->line = number;
        continue;
      }
      if (!m_section) {
        Note({}, number, "a line before the first [cheat]; passed over");
        continue;
      }
      if (auto key_value = KeyValue(line)) {
        Key(key_value->first, key_value->second, number);
        continue;
      }
      const std::vector<std::string_view> words = SplitWords(line, " \t");
      // Checked per line because ReadCodeWords sees the words run together, where lines of 1 and 3
      // words would look like two pairs. Only the first bad line is kept as the failure.
      if (words.size() != 2 && m_section->failure.empty()) {
        m_section->failure =
            "not an 8-digit address and a value (" + std::to_string(words.size()) + " words)";
        m_section->failure_line = number;
      }
      m_section->words.insert(m_section->words.end(), words.begin(), words.end());
    }
    // The last section has no heading after it to close it.
    Close();
    m_result.games.push_back(std::move(m_game));
    return std::move(m_result);
  }

private:
  // Keys other than the four handled here pass without a note.
  void Key(std::string_view key, std::string_view value, uint32_t number) {
    Section& section = *m_section;
    if (Same(key, "Type")) {
      section.type = std::string(value);
    } else if (Same(key, "Ignore")) {
      section.ignore = Same(value, "true") || value == "1";
    } else if (Same(key, "Option")) {
      // The last colon parts name from number: "Time 1:30:5" is "Time 1:30" with 5.
      const size_t colon = value.rfind(':');
      Choice choice;
      choice.name = CleanName(colon == std::string_view::npos ? value : value.substr(0, colon));
      if (colon != std::string_view::npos) choice.number = ReadOptionNumber(value.substr(colon + 1));
      if (!choice.number) Note(section.name, number, "an option without a number: " + choice.name);
      // Kept even without a number, so that Convert goes by the choices and does not fall back to
      // a range or 0.
      section.choices.push_back(std::move(choice));
    } else if (Same(key, "OptionRange")) {
      const size_t colon = value.find(':');
      const std::optional<uint32_t> low = ReadOptionNumber(value.substr(0, colon));
      // A single number serves as both ends: "5" gives 5 to 5.
      const std::optional<uint32_t> high =
          colon == std::string_view::npos ? low : ReadOptionNumber(value.substr(colon + 1));
      if (low && high) {
        section.range = std::pair{*low, *high};
      } else {
        Note(section.name, number, "an option range that is not two numbers");
      }
    }
  }

  void Close() {
    if (!m_section) return;
    Section& section = *m_section;
    ++m_result.cheats_read;
    const std::string name = CleanName(section.name);
    // The type is judged first, because lines of another type need not be address and value pairs.
    // A section without a type counts as GameShark.
    if (!section.type.empty() && !Same(section.type, "Gameshark")) {
      LeftOut(name, section.line, "a " + section.type + " cheat, not GameShark codes");
    } else if (!section.failure.empty()) {
      LeftOut(name, section.failure_line, section.failure);
    } else {
      Convert(section, name);
    }
    m_section.reset();
  }

  void Convert(const Section& section, const std::string& name) {
    const CodeWords codes = ReadCodeWords(section.words);
    if (!codes.Ok()) {
      LeftOut(name, section.line, codes.failure);
      return;
    }
    if (!codes.HasWildcards()) {
      if (!section.choices.empty() || section.range)
        Note(name, section.line, "options given, but no '?' digits to fill");
      Add(name, !section.ignore, section.line, codes, 0);
      return;
    }
    if (!section.choices.empty()) {
      size_t made = 0;
      for (const Choice& choice : section.choices) {
        // Counts the choices that became codes, so those skipped or refused do not use up the
        // limit.
        if (made == MAX_OPTION_CHOICES) {
          LeftOutChoices(name, section.line,
                         std::to_string(section.choices.size() - made) + " choices past the first " +
                             std::to_string(MAX_OPTION_CHOICES));
          break;
        }
        if (!choice.number) continue;
        // The choices fill the same digits, so at most one starts on: the first that fits, which
        // need not be the first listed.
        if (Add(name + " (" + choice.name + ")", !section.ignore && made == 0, section.line, codes,
                *choice.number)) {
          ++made;
        } else {
          LeftOutChoices(name, section.line, "choice " + choice.name + " does not fit its '?' digits");
        }
      }
      // LeftOutChoices does not add to cheats_left_out; the cheat counts as left out only if no
      // choice became a code.
      if (made == 0) LeftOut(name, section.line, "no option fits its '?' digits");
      return;
    }
    uint32_t number = 0;
    if (section.range) {
      number = section.range->first;
      // Looked up by the name as written, not the cleaned one used in notes.
      if (std::optional<uint32_t> chosen = ChosenNumber(section.name)) {
        if (*chosen < section.range->first || *chosen > section.range->second) {
          Note(name, section.line,
               "option " + std::to_string(*chosen) + " outside " + std::to_string(section.range->first) +
                   " to " + std::to_string(section.range->second) + "; the low end taken");
        } else {
          number = *chosen;
        }
      }
    } else {
      Note(name, section.line, "'?' digits and no option; taken as 0");
    }
    if (!Add(name, !section.ignore, section.line, codes, number))
      LeftOut(name, section.line, "option " + std::to_string(number) + " does not fit its '?' digits");
  }

  std::optional<uint32_t> ChosenNumber(std::string_view name) const {
    // A number given for this cheat by name goes before the general one; the first entry with the
    // name counts.
    for (const auto& [cheat, number] : m_options.named_numbers) {
      if (cheat == name) return number;
    }
    return m_options.number;
  }

  // One code with the '?' digits filled from `number`; false when it does
  // not fit.
  bool Add(std::string name, bool on, uint32_t line, const CodeWords& codes, uint32_t number) {
    // Built apart and added only after its lines are all filled, so a refusal on a later line
    // leaves m_game as it was.
    ImportedCheat cheat;
    cheat.name = std::move(name);
    cheat.on = on;
    cheat.line = line;
    for (const WildCodeLine& code : codes.lines) {
      CodeLine filled = code.line;
      if (code.wildcards) {
        const std::optional<uint32_t> bits = FillWildcards(code.wildcards, number);
        if (!bits) return false;
        // Clears the '?' digits before setting them: value 0x1200 with mask 0xFF and bits 0x05
        // gives 0x1205.
        filled.value = (filled.value & ~code.wildcards) | *bits;
      }
      cheat.lines.push_back(filled);
    }
    m_game.cheats.push_back(std::move(cheat));
    return true;
  }

  void Note(std::string cheat, uint32_t line, std::string reason) {
    m_result.notes.push_back({NoteKind::kNote, {}, std::move(cheat), line, std::move(reason)});
  }
  void LeftOut(std::string cheat, uint32_t line, std::string reason) {
    ++m_result.cheats_left_out;
    m_result.notes.push_back({NoteKind::kLeftOut, {}, std::move(cheat), line, std::move(reason)});
  }
  // Part of a cheat left out: said as left out, the cheat itself converted.
  void LeftOutChoices(std::string cheat, uint32_t line, std::string reason) {
    m_result.notes.push_back({NoteKind::kLeftOut, {}, std::move(cheat), line, std::move(reason)});
  }

  std::string_view m_text;
  const ImportOptions& m_options;
  std::optional<Section> m_section;
  ImportedGame m_game;
  ImportResult m_result;
};

} // namespace

// The first line that is neither blank nor a comment decides, by being a heading or not; a CHTDB
// comment ahead of it is enough by itself.
bool LooksLikeDuckStationCheats(std::string_view text) {
  CheatLines lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty()) continue;
    if (IsComment(line)) {
      if (line.find("CHTDB") != std::string_view::npos) return true;
      continue;
    }
    return SectionName(line).has_value();
  }
  return false;
}

ImportResult ReadDuckStationCheats(std::string_view text, std::string_view file_name,
                                   const ImportOptions& options) {
  return Reader(text, file_name, options).Run();
}

std::string SerialFromFileName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Cuts at the first dot, so further suffixes go too.
  const size_t dot = stem.find('.');
  if (dot != std::string_view::npos) stem = stem.substr(0, dot);
  // Four letters, a dash and digits: "SLUS-01011".
  if (stem.size() < 6 || stem.size() > 12 || stem[4] != '-') return {};
  // With the dash at index 4, the length limits leave 1 to 7 digits.
  for (size_t k = 0; k < stem.size(); ++k) {
    const char c = stem[k];
    const bool ok =
        k < 4 ? ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) : k == 4 || (c >= '0' && c <= '9');
    if (!ok) return {};
  }
  return std::string(stem);
}

// No value means the line is no CHTDB comment; an empty string means it is one without a title. ";
// CHTDB: [Some Game]" gives "Some Game"; without brackets the whole rest is taken.
std::optional<std::string> TitleFromChtdbLine(std::string_view line) {
  line = TrimBlanks(line);
  if (!IsComment(line)) return std::nullopt;
  const size_t tag = line.find("CHTDB");
  if (tag == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(tag + 5);
  if (rest.starts_with(':')) rest.remove_prefix(1);
  const size_t open = rest.find('[');
  const size_t close = rest.rfind(']');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open)
    rest = rest.substr(open + 1, close - open - 1);
  return CleanName(rest);
}

} // namespace cheatsmith
