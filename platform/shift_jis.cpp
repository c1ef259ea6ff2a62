#include "platform/shift_jis.h"

#include <cerrno>
#include <iconv.h>

#include "base/shift_jis_lead.h"

namespace platform {
namespace {

constexpr char REPLACEMENT_UTF8[] = "\xEF\xBF\xBD"; // U+FFFD

// One conversion descriptor for the length of one call.
class Converter {
public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in + in_left) as it can, appending to `out`.
  // Returns false at a sequence that does not convert (or is cut short),
  // with `in` and `in_left` on it.
  bool Run(const char*& in, size_t& in_left, std::string& out) {
    char buffer[4096];
    while (in_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      char* src = const_cast<char*>(in);
      const size_t result = iconv(m_cd, &src, &in_left, &dst, &dst_left);
      in = src;
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
    return true;
  }

private:
  iconv_t m_cd;
};

bool IsLeadByte(char c) { return base::IsShiftJisLeadByte(static_cast<uint8_t>(c)); }

bool IsTrailByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Bytes of the (possibly malformed) UTF-8 sequence at `in`: the lead byte
// and the continuation bytes that follow it, at most four in all.
size_t Utf8SequenceLength(const char* in, size_t left) {
  size_t length = 1;
  while (length < left && length < 4 && (static_cast<unsigned char>(in[length]) & 0xC0) == 0x80) ++length;
  return length;
}

} // namespace

std::string ShiftJisToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  Converter converter("UTF-8", "CP932");
  if (!converter.Ok()) {
    // Without the code page only ASCII can be shown for what it is.
    for (unsigned char c : bytes) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : REPLACEMENT_UTF8;
    return out;
  }
  const char* in = bytes.data();
  size_t left = bytes.size();
  while (!converter.Run(in, left, out)) {
    // One replacement per character: a lead byte with a byte from the
    // trail range after it is one (unassigned) character; anything else
    // costs one byte, so a broken pair never swallows the character after it.
    out += REPLACEMENT_UTF8;
    const size_t skip = IsLeadByte(in[0]) && left >= 2 && IsTrailByte(in[1]) ? 2 : 1;
    in += skip;
    left -= skip;
  }
  return out;
}

std::string ShiftJisToUtf8(std::span<const uint8_t> bytes) {
  return ShiftJisToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Utf8ToShiftJisString(std::string_view text, bool* lossless) {
  std::string out;
  out.reserve(text.size());
  bool exact = true;
  Converter converter("CP932", "UTF-8");
  const char* in = text.data();
  size_t left = text.size();
  if (!converter.Ok()) {
    // Without the code page only ASCII converts.
    for (unsigned char c : text) {
      exact = exact && c < 0x80;
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
  } else {
    while (!converter.Run(in, left, out)) {
      exact = false;
      out += '?';
      const size_t skip = Utf8SequenceLength(in, left);
      in += skip;
      left -= skip;
    }
  }
  if (lossless != nullptr) *lossless = exact;
  return out;
}

std::vector<uint8_t> Utf8ToShiftJis(std::string_view text, bool* lossless) {
  const std::string bytes = Utf8ToShiftJisString(text, lossless);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::span<const uint8_t> UpToTerminator(std::span<const uint8_t> field) {
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == 0) return field.first(i);
  }
  return field;
}

} // namespace platform
