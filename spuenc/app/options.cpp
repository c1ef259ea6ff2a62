/*
 * Turns the command line into an Options value in one left-to-right pass, or into nullopt at the
 * first argument that cannot be understood. Numbers are only parsed here, so a rate or interleave
 * out of range still comes back as a value and RunConverted refuses it with its own message. A
 * missing input name is likewise left to the caller, as an empty input_path.
 */
#include "spuenc/app/options.h"

#include <limits>

namespace spuenc {
namespace {

// Digits only; a value too large for 64 bits is kept as the largest one,
// which every range check refuses.
std::optional<uint64_t> ParseCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap. Once at the maximum, value
    // stays there, while later characters are still checked to be digits.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<uint64_t>::max();
    } else {
      value = value * 10 + digit;
    }
  }
  return value;
}

std::optional<int64_t> ParsePosition(std::string_view text) {
  const std::optional<uint64_t> value = ParseCount(text);
  if (!value) return std::nullopt;
  // Clamped before the cast, so a huge count cannot turn into a negative position.
  return static_cast<int64_t>(std::min<uint64_t>(*value, std::numeric_limits<int64_t>::max()));
}

// START or START:END.
std::optional<LoopPoints> ParseLoop(std::string_view text) {
  const size_t colon = text.find(':');
  // Without a colon, substr(0, npos) takes the whole text. ":5" fails here on its empty start, and
  // "5:" fails below on its empty end.
  const std::optional<int64_t> start = ParsePosition(text.substr(0, colon));
  if (!start) return std::nullopt;
  if (colon == std::string_view::npos) return LoopPoints{*start, 0};
  const std::optional<int64_t> end = ParsePosition(text.substr(colon + 1));
  // An end of 0 would read as "the sound's end": it is no loop at all.
  if (!end || *end == 0) return std::nullopt;
  return LoopPoints{*start, *end};
}

} // namespace

std::optional<Options> ScanArguments(std::span<const std::string> args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-') {
      options.input_path = arg; // a later name replaces an earlier one
      continue;
    }
    // A lone "-" gives '\0', which matches no option and is refused.
    const char letter = arg.size() > 1 ? arg[1] : '\0';
    if (letter == 'L' || letter == 'l') {
      options.loop = true;
    } else if (letter == 'H' || letter == 'h') {
      options.header = true;
    } else if (letter == 'Q' || letter == 'q') {
      options.quality = true;
    } else if (letter == 'C' || letter == 'c') {
      options.convert = true;
    } else if (letter == 'S' || letter == 's') {
      options.stereo = true;
    } else if (letter == 'O' || letter == 'o' || letter == 'R' || letter == 'r' || letter == 'I' ||
               letter == 'i' || letter == 'P' || letter == 'p') {
      if (i + 1 == args.size()) return std::nullopt;
      // Stepping i consumes the value whatever it looks like: "-o -x" names the output "-x" and
      // does not read -x as an option.
      const std::string& value = args[++i];
      if (letter == 'O' || letter == 'o') {
        if (value.empty()) return std::nullopt;
        options.output_path = value;
      } else if (letter == 'R' || letter == 'r') {
        options.rate = ParseCount(value);
        if (!options.rate) return std::nullopt;
      } else if (letter == 'I' || letter == 'i') {
        options.interleave = ParseCount(value);
        if (!options.interleave) return std::nullopt;
      } else {
        options.loop_point = ParseLoop(value);
        if (!options.loop_point) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return options;
}

} // namespace spuenc
