#include "cheatsmith/core/code_list_compiler.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cheatsmith/core/messages.h"
#include "cheatsmith/core/number_reader.h"

namespace cheatsmith {
namespace {

// A count byte starts at 0x30 and keeps at most this many items exactly.
constexpr unsigned MAX_ITEMS = 255;

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 0x20) : c; }

bool IsNumberStart(uint8_t c) {
  return c == 0 || c == '#' || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

class Compiler {
public:
  Compiler(std::span<const uint8_t> text, const CompileOptions& options) : m_text(text), m_options(options) {
    // The text ends at its first NUL, as the whole file read into memory with
    // a NUL after its last byte does.
    auto nul = std::find(text.begin(), text.end(), uint8_t{0});
    m_text = text.first(static_cast<size_t>(nul - text.begin()));
    m_limit = static_cast<uint64_t>(options.block_size) * CARD_BLOCK_SIZE;
  }

  CompileResult Run() {
    for (;;) {
      if (auto error = CheckSize(m_out.size())) return Fail(*error, 0);
      SkipBlanks();
      m_statement = m_pos;
      if (AtEnd()) {
        m_out.push_back(CODE_TERMINATOR);
        if (auto error = CheckSize(m_out.size())) return Fail(*error, 0);
        CompileResult result;
        result.code_data = std::move(m_out);
        result.warnings = std::move(m_warnings);
        return result;
      }
      const uint8_t c = Peek();
      bool ok = true;
      if (c == '#' || c == ';') {
        SkipComment();
      } else if (c == '.') {
        ok = EndGame();
      } else if (c == '"' || c == '\'') {
        ok = QuotedText(c);
      } else {
        ok = CodeLine();
      }
      if (!ok) return Fail(CompileError::kSyntax, LineOf(m_statement));
    }
  }

private:
  bool AtEnd() const { return m_pos >= m_text.size(); }
  uint8_t Peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : 0; }

  // Blocks beyond the limit are checked before every statement and once more
  // with the terminator; the output area bounds every run.
  std::optional<CompileError> CheckSize(size_t code_size) const {
    const uint64_t end = m_options.code_offset + static_cast<uint64_t>(code_size);
    if (m_options.limit_check && end > m_limit) return CompileError::kBlockSize;
    if (end > OUTPUT_AREA_SIZE) return CompileError::kTooLarge;
    return std::nullopt;
  }

  // Line numbers count every line feed before the statement, also those
  // inside quotes or eaten by the number reader, so that the message names
  // the line the statement really begins on.
  // Counted on from the last position asked for, as positions only grow.
  uint32_t LineOf(size_t position) {
    if (position < m_counted_to) m_counted_to = m_counted_lines = 0;
    m_counted_lines += static_cast<uint32_t>(
        std::count(m_text.begin() + m_counted_to, m_text.begin() + position, uint8_t{'\n'}));
    m_counted_to = position;
    return 1 + m_counted_lines;
  }

  CompileResult Fail(CompileError error, uint32_t line) {
    CompileResult result;
    result.error = error;
    result.line = line;
    result.warnings = std::move(m_warnings);
    return result;
  }

  void SkipBlanks() {
    while (!AtEnd() && m_text[m_pos] >= 0x01 && m_text[m_pos] <= 0x20) ++m_pos;
  }

  void SkipComment() {
    while (!AtEnd() && m_text[m_pos] != '\n') ++m_pos;
    if (!AtEnd()) ++m_pos;
  }

  bool MatchesWord(std::string_view word) const {
    for (size_t k = 0; k < word.size(); ++k) {
      if (Lower(Peek(k)) != static_cast<uint8_t>(word[k])) return false;
    }
    return true;
  }

  bool EndGame() {
    ++m_pos;
    if (!MatchesWord("end")) return false;
    m_pos += 3;
    m_game_open = false;
    m_group_open = false;
    return true;
  }

  void WriteBytes(std::span<const uint8_t> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

  void Align() {
    while (m_out.size() % 4 != 0) m_out.push_back(0);
  }

  void WriteU32(uint32_t value) {
    for (int k = 0; k < 4; ++k) m_out.push_back(static_cast<uint8_t>(value >> (8 * k)));
  }

  bool QuotedText(uint8_t quote) {
    ++m_pos;
    const size_t start = m_pos;
    while (!AtEnd() && m_text[m_pos] != quote) ++m_pos;
    const auto content = m_text.subspan(start, m_pos - start);
    if (!AtEnd()) ++m_pos; // the closing quote

    if (!m_game_open) {
      WriteBytes(content);
      m_out.push_back(0);
      m_group_count_at = m_out.size();
      m_out.push_back(CODE_COUNT_BASE);
      m_master_count_at = m_out.size();
      m_out.push_back(CODE_COUNT_BASE);
      m_groups = 0;
      m_master_lines = 0;
      m_game_open = true;
      m_group_open = false;
      return true;
    }

    // Any quoted text that begins with "master code" is the heading; the
    // whole text up to its closing quote is passed over, so a longer heading
    // such as "Master Code (always on)" is read as a heading and nothing of
    // it as code lines.
    constexpr std::string_view HEADING = "master code";
    if (content.size() >= HEADING.size() &&
        std::equal(HEADING.begin(), HEADING.end(), content.begin(),
                   [](char h, uint8_t c) { return static_cast<uint8_t>(h) == Lower(c); })) {
      if (m_groups != 0) return false;
      m_group_open = false;
      return true;
    }

    WriteBytes(content);
    m_out.push_back(0);
    SkipBlanks();
    // A list that ends right after a group name would leave the group without
    // its count and flag bytes, and the data would read back wrong: refused.
    if (AtEnd()) return false;
    uint8_t flag = CODE_FLAG_ON;
    if (MatchesWord(".off")) {
      m_pos += 4;
      flag = CODE_FLAG_OFF;
    }
    // More than 255 groups would wrap the count byte: refused.
    if (m_groups == MAX_ITEMS) return false;
    ++m_groups;
    m_out[m_group_count_at] = static_cast<uint8_t>(CODE_COUNT_BASE + m_groups);
    m_line_count_at = m_out.size();
    m_out.push_back(CODE_COUNT_BASE);
    m_out.push_back(flag);
    m_group_lines = 0;
    m_group_open = true;
    return true;
  }

  bool CodeLine() {
    if (!m_game_open) return false;
    // More than 255 lines in a group (or master code lines) would wrap the
    // count byte: refused.
    unsigned& count = m_group_open ? m_group_lines : m_master_lines;
    if (count == MAX_ITEMS) return false;

    const NumberRead address = ReadNumber(m_text, m_pos, NumberMode::kHexadecimal);
    m_pos = address.next;
    Align();
    WriteU32(address.value);
    while (!IsNumberStart(Peek())) ++m_pos;
    const size_t value_start = m_pos;
    const NumberRead value = ReadNumber(m_text, m_pos, NumberMode::kHexadecimal);
    m_pos = value.next;
    WriteU32(value.value);
    WarnAbout(address, value, value_start);

    ++count;
    m_out[m_group_open ? m_line_count_at : m_master_count_at] = static_cast<uint8_t>(CODE_COUNT_BASE + count);
    return true;
  }

  // The reading stays as the syntax defines it (a missing number is 0, a
  // long one keeps its last 32 bits, the value may stand on any later
  // line); what a writer hardly meant is reported beside the result.
  void WarnAbout(const NumberRead& address, const NumberRead& value, size_t value_start) {
    const auto warn = [&](CodeLineWarning kind) {
      CompileWarning warning;
      warning.kind = kind;
      warning.line = LineOf(m_statement);
      warning.value_line = LineOf(value_start);
      warning.address = address.value;
      warning.value = value.value;
      m_warnings.push_back(warning);
    };
    if (!address.digits) warn(CodeLineWarning::kNoAddress);
    if (address.wrapped) warn(CodeLineWarning::kAddressTooLong);
    if (!value.digits) {
      warn(CodeLineWarning::kNoValue);
    } else if (std::find(m_text.begin() + m_statement, m_text.begin() + value_start, uint8_t{'\n'}) !=
               m_text.begin() + value_start) {
      warn(CodeLineWarning::kValueOnLaterLine);
    }
    if (value.wrapped) warn(CodeLineWarning::kValueTooLong);
  }

  std::span<const uint8_t> m_text;
  const CompileOptions& m_options;
  uint64_t m_limit = 0;
  size_t m_pos = 0;
  size_t m_statement = 0;
  std::vector<uint8_t> m_out;
  bool m_game_open = false;
  bool m_group_open = false;
  size_t m_group_count_at = 0;
  size_t m_master_count_at = 0;
  size_t m_line_count_at = 0;
  unsigned m_groups = 0;
  unsigned m_master_lines = 0;
  unsigned m_group_lines = 0;
  std::vector<CompileWarning> m_warnings;
  size_t m_counted_to = 0; // LineOf's count so far
  uint32_t m_counted_lines = 0;
};

} // namespace

CompileResult CompileCodeList(std::span<const uint8_t> text, const CompileOptions& options) {
  return Compiler(text, options).Run();
}

std::string SyntaxErrorMessage(uint32_t line) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%-6u", static_cast<unsigned>(line));
  return std::string(SYNTAX_ERROR_TEXT) + digits;
}

std::string CompileWarning::Message() const {
  // Wide values show with eight digits, as a decompiled list shows them.
  char code_line[24];
  std::snprintf(code_line, sizeof code_line, value > 0xFFFF ? "%08X-%08X" : "%08X-%04X",
                static_cast<unsigned>(address), static_cast<unsigned>(value));
  char text[160];
  int length = std::snprintf(text, sizeof text, LINE_PREFIX_TEXT, static_cast<unsigned>(line));
  char* const rest = text + length;
  const size_t room = sizeof text - static_cast<size_t>(length);
  switch (kind) {
  case CodeLineWarning::kNoAddress:
    std::snprintf(rest, room, NO_ADDRESS_TEXT, code_line);
    break;
  case CodeLineWarning::kNoValue:
    std::snprintf(rest, room, NO_VALUE_TEXT, static_cast<unsigned>(address), code_line);
    break;
  case CodeLineWarning::kValueOnLaterLine:
    std::snprintf(rest, room, VALUE_ON_LATER_LINE_TEXT, static_cast<unsigned>(address),
                  static_cast<unsigned>(value_line), code_line);
    break;
  case CodeLineWarning::kAddressTooLong:
    std::snprintf(rest, room, ADDRESS_TOO_LONG_TEXT, code_line);
    break;
  case CodeLineWarning::kValueTooLong:
    std::snprintf(rest, room, VALUE_TOO_LONG_TEXT, code_line);
    break;
  }
  return text;
}

std::string CompileResult::Message() const {
  switch (error) {
  case CompileError::kNone:
    return {};
  case CompileError::kSyntax:
    return SyntaxErrorMessage(line);
  case CompileError::kBlockSize:
    return std::string(BLOCK_SIZE_TEXT);
  case CompileError::kTooLarge:
    return std::string(OUT_OF_MEMORY_TEXT);
  }
  return {};
}

} // namespace cheatsmith
