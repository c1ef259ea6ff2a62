#include "cartctl/core/sjis_text.h"

#include <iconv.h>

#include <cerrno>

namespace cartctl {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The C library's converter, opened once per call (listings are short).
class Converter {
public:
  Converter() : m_cd(iconv_open("UTF-8", "CP932")) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) m_cd = iconv_open("UTF-8", "SHIFT_JIS");
  }
  ~Converter() {
    if (Ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return m_cd; }

private:
  iconv_t m_cd;
};

} // namespace

std::string ShiftJisToUtf8(std::string_view sjis) {
  std::string out;
  Converter converter;
  if (!converter.Ok()) {
    // No converter: keep plain ASCII, mark the rest.
    for (const char c : sjis) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        out += REPLACEMENT;
    }
    return out;
  }
  std::string input(sjis);
  char* in = input.data();
  size_t in_left = input.size();
  char buffer[256];
  while (in_left > 0) {
    char* put = buffer;
    size_t room = sizeof buffer;
    const size_t rc = iconv(converter.Handle(), &in, &in_left, &put, &room);
    out.append(buffer, static_cast<size_t>(put - buffer));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or cut-off sequence: one replacement, skip one byte.
      out += REPLACEMENT;
      ++in;
      --in_left;
      iconv(converter.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

} // namespace cartctl
