/*
 * Turns raw name bytes and code line words into UTF-8 text, plain letters and numbers, using free
 * functions that share only constant tables. Names pass through Decode, which yields one code
 * point per character, are changed in that form and are written back by Encode. CleanName puts a
 * repair step between the two, and TitleFromFileName ends in CleanName. The splitting and trimming
 * functions return views into the caller's text, so that text must outlive them.
 */
#include "cheatsmith/core/cheat_text.h"

#include <algorithm>
#include <array>

namespace cheatsmith {
namespace {

// Windows-1252 bytes 0x80-0x9F; the five it leaves unassigned stand for
// themselves.
constexpr std::array<char32_t, 32> WINDOWS_1252_HIGH = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Outside 0x80-0x9F a Windows-1252 byte equals its code point, so only these 32 go through the
// table: 0x80 gives U+20AC, while 0xE9 stays U+00E9.
char32_t FromWindows1252(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252_HIGH[byte - 0x80] : byte;
}

// The Windows-1252 byte for a character, when it has one.
std::optional<uint8_t> ToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  // The index is the byte's distance from 0x80: U+2122 is found at index 25 and gives 0x99. The
  // unassigned bytes map back to themselves, so each byte survives the trip through
  // FromWindows1252 and back.
  for (size_t k = 0; k < WINDOWS_1252_HIGH.size(); ++k) {
    if (WINDOWS_1252_HIGH[k] == c) return static_cast<uint8_t>(0x80 + k);
  }
  return std::nullopt;
}

// One UTF-8 sequence at `at`: the character and its length, or nothing.
std::optional<std::pair<char32_t, size_t>> DecodeOne(std::string_view bytes, size_t at) {
  const auto lead = static_cast<uint8_t>(bytes[at]);
  if (lead < 0x80) return std::pair<char32_t, size_t>{lead, 1};
  size_t length = 0;
  char32_t c = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms, and leads above 0xF4
  // because they would pass U+10FFFF. A continuation byte in lead position ends in the last branch
  // too.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads up to `length` bytes without a check of its own. A
  // sequence cut off by the end of the text counts as invalid.
  if (at + length > bytes.size()) return std::nullopt;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Indexed by sequence length, this refuses overlong forms: E0 80 80 decodes to 0, below the
  // 0x800 that three bytes must reach. Surrogates are refused as well, since UTF-8 does not allow
  // them.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, size_t>{c, length};
}

// Valid UTF-8 is read as it is, any other byte as Windows-1252.
std::u32string Decode(std::string_view bytes, bool* all_valid = nullptr) {
  std::u32string out;
  out.reserve(bytes.size());
  if (all_valid) *all_valid = true;
  for (size_t at = 0; at < bytes.size();) {
    if (auto one = DecodeOne(bytes, at)) {
      out += one->first;
      at += one->second;
    } else {
      if (all_valid) *all_valid = false;
      // Only the one byte is consumed, so a valid sequence right after it is still found. In E9 41
      // the first byte becomes U+00E9 and the second is read as "A".
      out += FromWindows1252(static_cast<uint8_t>(bytes[at]));
      ++at;
    }
  }
  return out;
}

// Appends the shortest UTF-8 form: U+00E9 gives C3 A9. The range is not checked, so callers must
// pass at most U+10FFFF, which both decoding paths ensure.
void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 that was read as Windows-1252 and written out again: every
// character has a Windows-1252 byte, and those bytes are UTF-8 with at
// least one sequence of two bytes or more.
std::optional<std::u32string> Repaired(const std::u32string& text) {
  // U+00C3 U+00BC turn into the bytes C3 BC, which decode to U+00FC. A correct U+00FC alone gives
  // the byte FC, which is not UTF-8, so such text is left as it is. One layer of wrong encoding is
  // undone per call.
  std::string bytes;
  bool any_high = false;
  for (char32_t c : text) {
    const std::optional<uint8_t> byte = ToWindows1252(c);
    if (!byte) return std::nullopt;
    any_high = any_high || *byte >= 0x80;
    bytes += static_cast<char>(*byte);
  }
  if (!any_high) return std::nullopt;
  bool valid = false;
  std::u32string repaired = Decode(bytes, &valid);
  if (!valid) return std::nullopt;
  return repaired;
}

// Plain letters for U+0100-U+017F, one per character; '*' marks the two
// ligatures, spelled out below.
constexpr std::string_view LATIN_EXTENDED_A =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlLlLl"
    "NnNnNnnNnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// Plain letters for U+00C0-U+00FF; '*' marks those spelled out below, '='
// those kept (the multiplication and division signs have Shift-JIS forms).
constexpr std::string_view LATIN_1_LETTERS =
    "AAAAAA*CEEEEIIIIDNOOOOO=OUUUUY**aaaaaa*ceeeeiiiidnooooo=ouuuuy*y";

// Characters that need several letters, and punctuation, are settled by the switch; the tables
// then serve the one-letter cases. Nothing means that the caller keeps the character. The views
// point to literals or constant tables and stay valid after the call.
std::optional<std::string_view> PlainForm(char32_t c) {
  switch (c) {
  case 0xA0:
    return " ";
  case 0xA1:
    return "!";
  case 0xBF:
    return "?";
  case 0xC6:
    return "AE";
  case 0xE6:
    return "ae";
  case 0xDE:
    return "Th";
  case 0xFE:
    return "th";
  case 0xDF:
    return "ss";
  case 0x132:
    return "IJ";
  case 0x133:
    return "ij";
  case 0x152:
    return "OE";
  case 0x153:
    return "oe";
  case 0x2018:
  case 0x2019:
  case 0x201A:
  case 0x2032:
    return "'";
  case 0x201C:
  case 0x201D:
  case 0x201E:
  case 0x2033:
    return "\"";
  case 0x2010:
  case 0x2011:
  case 0x2012:
  case 0x2013:
  case 0x2014:
  case 0x2212:
    return "-";
  case 0x2026:
    return "...";
  case 0x2022:
    return "*";
  case 0x2122:
    return "TM";
  default:
    break;
  }
  if (c >= 0xC0 && c <= 0xFF) {
    // U+00E9 is at index 41 and gives "e". The '=' at index 23, for U+00D7, falls through to the
    // end, so that sign is kept.
    const char letter = LATIN_1_LETTERS[c - 0xC0];
    if (letter != '=' && letter != '*') return LATIN_1_LETTERS.substr(c - 0xC0, 1);
  }
  if (c >= 0x100 && c <= 0x17F && LATIN_EXTENDED_A[c - 0x100] != '*')
    return LATIN_EXTENDED_A.substr(c - 0x100, 1);
  return std::nullopt;
}

// Plain ASCII comparisons do not depend on the locale and leave bytes from 0x80 up alone, so UTF-8
// sequences pass through both helpers unchanged.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

} // namespace

std::string CleanName(std::string_view bytes) {
  std::u32string text = Decode(bytes);
  // The repair has to precede the blanking below. Misread text can hold characters such as U+0081,
  // half of a wrongly encoded U+00C1 (C3 81), and a blank in its place would lose that byte.
  if (std::optional<std::u32string> repaired = Repaired(text)) text = std::move(*repaired);
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFEFF) c = ' ';
    // Looking at the last byte is enough, as no byte of a longer UTF-8 sequence equals a blank.
    // The empty test drops leading blanks; U+00A0 is not treated as a blank here.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    Encode(c, out);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PlainLetters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : Decode(text)) {
    if (std::optional<std::string_view> plain = PlainForm(c)) {
      out += *plain;
    } else {
      Encode(c, out);
    }
  }
  return out;
}

std::string TitleFromFileName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = stem.rfind('.');
  // Only the last extension goes, so "a.b.cht" gives "a.b". A dot in first place is part of the
  // name, otherwise the stem would be empty.
  if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  std::string title;
  // Both bracket kinds share one depth, so either closer ends either opener. A closer with nothing
  // open is kept as text, and an opener that is never closed drops the rest. "Game (USA) [!]"
  // leaves "Game" and two blanks, which CleanName trims.
  int depth = 0;
  for (char c : stem) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth == 0) {
      title += c;
    }
  }
  title = CleanName(title);
  return title.empty() ? CleanName(stem) : title;
}

std::optional<HexWord> ReadHexWord(std::string_view word, bool allow_wildcards) {
  // Eight digits of four bits fill the 32-bit fields exactly; a ninth would push the first one
  // out.
  if (word.empty() || word.size() > 8) return std::nullopt;
  HexWord result;
  result.digits = word.size();
  for (char c : word) {
    uint32_t digit = 0;
    uint32_t wild = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c == '?' && allow_wildcards) {
      wild = 0xF;
    } else {
      return std::nullopt;
    }
    // Both fields shift together, so a '?' leaves 0 in the value and F in the mask: "1?F" gives
    // value 0x10F and wildcards 0x0F0.
    result.value = (result.value << 4) | digit;
    result.wildcards = (result.wildcards << 4) | wild;
  }
  return result;
}

std::optional<uint32_t> FillWildcards(uint32_t wildcards, uint32_t number) {
  uint32_t filled = 0;
  for (unsigned shift = 0; shift < 32; shift += 4) {
    if (((wildcards >> shift) & 0xF) == 0) continue;
    // With wildcards 0x0F0F, number 0x12 puts 2 in the lowest digit and 1 in the third, giving
    // 0x102. Number 0x123 has a digit left over and is refused. Without wildcards only 0 fits.
    filled |= (number & 0xF) << shift;
    number >>= 4;
  }
  if (number != 0) return std::nullopt;
  return filled;
}

std::optional<uint32_t> ReadOptionNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (StartsWithNoCase(text, "0x")) {
    const std::optional<HexWord> word = ReadHexWord(text.substr(2), false);
    if (!word) return std::nullopt;
    return word->value;
  }
  // Ten digits cannot overflow the 64-bit sum, so the range test can wait until the end:
  // 4294967295 passes, 4294967296 does not. The limit counts leading zeros too.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::vector<std::string_view> SplitWords(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(separators, at);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    // `end` is on a separator or at the end of the text; the next search skips the whole run of
    // separators, which is why no empty piece arises.
    at = end;
  }
  return words;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (Lower(text[k]) != Lower(prefix[k])) return false;
  }
  return true;
}

// Tries the prefix test at each offset. The bound is written as a sum because subtracting a longer
// `part` from the unsigned size would wrap.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), part)) return true;
  }
  return false;
}

} // namespace cheatsmith
