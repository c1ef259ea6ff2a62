/*
 * Builds the code list text and its notes from imported games, appending to one WrittenList held
 * by a short-lived Writer. Each game passes through Game, which splits it into parts and writes
 * the title, master code and ".end"; Code and Lines fill in between. Text goes through Name first,
 * for encoding and cutting, and through Quoted last, so the byte limit does not count the quotes.
 */
#include "cheatsmith/core/code_list_writer.h"

#include <cstdio>

#include "cheatsmith/core/cheat_text.h"

namespace cheatsmith {
namespace {

bool IsLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// Cut after the last whole Shift-JIS character within `limit` bytes.
std::string CutShiftJis(const std::string& bytes, size_t limit) {
  // Walks from the start because a second byte can have the value of a lead byte, so the cut
  // position alone does not tell where a character begins. With limit 3, 82 A0 82 A2 keeps 2
  // bytes: the next character would need 4.
  size_t kept = 0;
  while (kept < bytes.size()) {
    const size_t width = IsLeadByte(static_cast<uint8_t>(bytes[kept])) ? 2 : 1;
    if (kept + width > limit) break;
    kept += width;
  }
  return bytes.substr(0, kept);
}

class Writer {
public:
  explicit Writer(const ShiftJisEncoder& encode) : m_encode(encode) {}

  WrittenList Run(const std::vector<ImportedGame>& games) {
    for (const ImportedGame& game : games) Game(game);
    return std::move(m_out);
  }

private:
  void Game(const ImportedGame& game) {
    if (game.cheats.empty() && game.master.empty()) return;
    // Rounds up: 255 codes give 509 / 255 = 1 part, 256 give 510 / 255 = 2. A game with only a
    // master code still gets one part.
    const size_t parts =
        game.cheats.empty() ? 1 : (game.cheats.size() + MAX_CODES_PER_GAME - 1) / MAX_CODES_PER_GAME;
    if (parts > 1) {
      Note(game.title, 0,
           std::to_string(game.cheats.size()) + " codes written as " + std::to_string(parts) +
               " games of at most " + std::to_string(MAX_CODES_PER_GAME));
    }
    // " (part " and ")" take 8 of the 16 reserved bytes, which leaves 8 for the digits. The title
    // is encoded once, ahead of the loop, so its notes are not repeated per part.
    const std::string title = Name(game.title, 0, parts > 1 ? 16 : 0);
    for (size_t part = 0; part < parts; ++part) {
      std::string part_title = title;
      if (parts > 1) part_title += " (part " + std::to_string(part + 1) + ")";
      Quoted(part_title);
      m_out.text += "\r\n";
      if (!game.master.empty()) {
        m_out.text += "\"master code\"\r\n";
        Lines(game.master);
      }
      const size_t first = part * MAX_CODES_PER_GAME;
      const size_t end = std::min(game.cheats.size(), first + MAX_CODES_PER_GAME);
      for (size_t k = first; k < end; ++k) Code(game.cheats[k]);
      m_out.text += ".end\r\n\r\n";
    }
  }

  void Code(const ImportedCheat& cheat) {
    std::string name = Name(cheat.name, cheat.line, 0);
    // The compiler reads a name beginning with these words as the heading.
    if (StartsWithNoCase(name, "master code")) name = "(M) " + name;
    Quoted(name);
    m_out.text += cheat.on ? "\r\n" : " .off\r\n";
    Lines(cheat.lines);
    ++m_out.codes;
  }

  void Lines(const std::vector<CodeLine>& lines) {
    char buffer[24];
    for (const CodeLine& line : lines) {
      std::snprintf(buffer, sizeof buffer, line.value <= 0xFFFF ? "%08X %04X\r\n" : "%08X %08X\r\n",
                    line.address, line.value);
      m_out.text += buffer;
    }
  }

  // Between double quotes, or apostrophes when the text holds a double
  // quote (and, when it holds both, its double quotes become apostrophes).
  void Quoted(std::string text) {
    char quote = '"';
    if (text.find('"') != std::string::npos) {
      if (text.find('\'') == std::string::npos) {
        quote = '\'';
      } else {
        // Works on single bytes: neither quote can be the second byte of a Shift-JIS character,
        // since those start at 0x40.
        for (char& c : text) c = c == '"' ? '\'' : c;
      }
    }
    m_out.text += quote;
    m_out.text += text;
    m_out.text += quote;
  }

  // `utf8` in Shift-JIS, within MAX_NAME_BYTES less `reserve`.
  std::string Name(const std::string& utf8, uint32_t line, size_t reserve) {
    bool lossless = true;
    std::string bytes = m_encode(utf8, &lossless);
    if (!lossless) {
      // Set back so that the note depends on the second try alone.
      lossless = true;
      bytes = m_encode(PlainLetters(utf8), &lossless);
      if (!lossless) Note(utf8, line, "characters without a Shift-JIS form written as '?'");
    }
    const size_t limit = MAX_NAME_BYTES - reserve;
    if (bytes.size() > limit) {
      Note(CleanName(utf8.substr(0, 40)) + "...", line,
           "name of " + std::to_string(bytes.size()) + " bytes cut to " + std::to_string(limit));
      bytes = CutShiftJis(bytes, limit);
    }
    return bytes;
  }

  void Note(std::string cheat, uint32_t line, std::string reason) {
    m_out.notes.push_back({NoteKind::kNote, {}, std::move(cheat), line, std::move(reason)});
  }

  const ShiftJisEncoder& m_encode;
  WrittenList m_out;
};

} // namespace

WrittenList WriteCodeList(const std::vector<ImportedGame>& games, const ShiftJisEncoder& encode) {
  return Writer(encode).Run(games);
}

} // namespace cheatsmith
