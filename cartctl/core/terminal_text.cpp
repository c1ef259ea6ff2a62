/*
 * Copies text byte by byte, writing control bytes as hex escapes.
 */
#include "cartctl/core/terminal_text.h"

namespace cartctl {

std::string ShowControlBytes(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // With signed char, bytes from 0x80 up would otherwise compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
  }
  return out;
}

} // namespace cartctl
