#pragma once

// Reading a database file line by line, with its line numbers: CR LF, LF
// and lone CR all end a line, and a byte order mark at the start is passed
// over.

#include <cstdint>
#include <string_view>

namespace cheatsmith {

class CheatLines {
public:
  explicit CheatLines(std::string_view text) : m_text(text) {
    if (m_text.starts_with("\xEF\xBB\xBF")) m_text.remove_prefix(3);
  }

  // The next line without its end, or false at the end of the text.
  bool Next(std::string_view& line) {
    if (m_at >= m_text.size()) return false;
    const size_t end = m_text.find_first_of("\r\n", m_at);
    const size_t stop = end == std::string_view::npos ? m_text.size() : end;
    line = m_text.substr(m_at, stop - m_at);
    m_at = stop;
    if (m_at < m_text.size() && m_text[m_at] == '\r') ++m_at;
    if (m_at < m_text.size() && m_text[m_at] == '\n') ++m_at;
    ++m_number;
    return true;
  }

  // The number of the line Next returned last (1-based).
  uint32_t Number() const { return m_number; }

private:
  std::string_view m_text;
  size_t m_at = 0;
  uint32_t m_number = 0;
};

} // namespace cheatsmith
