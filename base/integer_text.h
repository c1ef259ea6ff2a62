#pragma once

// Whole numbers read from text: the one parser the suite uses for numbers
// that people type (command-line options, settings files, dialog fields).
//
// The text must be the number and nothing else: no blanks, no sign other
// than '-' for signed types, no "0x" prefix. Decimal digits or, with
// Radix::Hexadecimal, the digits 0-9, a-f and A-F. A value outside the range
// of T is an error, never wrapped or clamped. Nothing throws.

#include <charconv>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

enum class Radix { Decimal = 10, Hexadecimal = 16 };

template <std::integral T>
requires(!std::same_as<T, bool>) Result<T> ParseInteger(std::string_view text, Radix radix = Radix::Decimal) {
  const char* const radix_name = radix == Radix::Decimal ? "decimal" : "hexadecimal";
  T value{};
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value, static_cast<int>(radix));
  if (ec == std::errc::result_out_of_range && stop == end)
    return Error(ErrorCode::BadValue,
                 "expected a number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                     std::to_string(std::numeric_limits<T>::max()) + ", found \"" + std::string(text) + "\"");
  if (text.empty() || ec != std::errc() || stop != end)
    return Error(ErrorCode::BadFormat,
                 std::string("expected a ") + radix_name + " number, found \"" + std::string(text) + "\"");
  return value;
}

} // namespace base
