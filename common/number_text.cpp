#include "common/number_text.h"

#include <algorithm>

namespace common {
namespace {

constexpr char DIGITS[] = "0123456789ABCDEF";

} // namespace

void FormatHex(uint32_t value, int digit_count, std::string& out) {
  const int count = std::clamp(digit_count, 1, 8);
  for (int i = count - 1; i >= 0; --i) out += DIGITS[(value >> (4 * i)) & 0xF];
}

void FormatDecimal(uint32_t value, int digit_count, unsigned mode, std::string& out) {
  const int count = std::clamp(digit_count, 2, 10);
  uint64_t power = 1;
  for (int i = 1; i < count; ++i) power *= 10;
  // A value wider than the field: the top digit position takes the whole
  // quotient, written in full, instead of an out-of-range digit.
  uint64_t rest = value;
  bool seen_nonzero = false;
  for (; power >= 10; power /= 10) {
    const uint64_t digit = rest / power;
    rest -= digit * power;
    if (digit != 0) seen_nonzero = true;
    if (digit > 9) {
      out += std::to_string(digit);
    } else if (seen_nonzero) {
      out += DIGITS[digit];
    } else if (mode & DECIMAL_NO_ZEROS) {
      // leading zero omitted
    } else if (mode & DECIMAL_BLANK_ZEROS) {
      out += ' ';
    } else {
      out += '0';
    }
  }
  out += DIGITS[rest];
}

void CopyString(std::string_view source, std::string& out) {
  const size_t end = source.find('\0');
  out.append(source.substr(0, end));
}

} // namespace common
