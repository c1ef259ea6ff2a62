/*
 * Reads the typed rectangle, sample offset and save number strictly, turning bad text into a
 * BadValue error that quotes it. The three parsers share ParseUnsigned; range checks for the
 * rectangle are left to ApplyManualSnap.
 */
#include "cartctl/core/rect_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/card_geometry.h"
#include "framegrab/core/manual_snap.h"
#include "soundscope/core/sound_memory.h"

namespace cartctl {
namespace {

base::Error Bad(const std::string& message) { return base::Error(base::ErrorCode::BadValue, message); }

// from_chars accepts no leading space or sign and reports overflow past 32 bits; the end test
// refuses trailing text such as "12x".
bool ParseUnsigned(std::string_view text, int base_, uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base_);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

base::Result<framegrab::SnapRequest> ParseRect(const std::string& text, bool depth24) {
  std::array<uint32_t, 4> v{};
  static constexpr const char* NAMES[] = {"X", "Y", "W", "H"};
  size_t start = 0;
  for (size_t n = 0; n < 4; ++n) {
    const size_t comma = text.find(',', start);
    const bool last = n == 3;
    // A comma must follow the first three fields and not the fourth: "1,2,3" fails at the third
    // field, "1,2,3,4,5" at the fourth.
    if (last != (comma == std::string::npos)) return Bad("--rect: expected X,Y,W,H, found \"" + text + "\"");
    const std::string_view field =
        std::string_view(text).substr(start, last ? std::string::npos : comma - start);
    if (!ParseUnsigned(field, 10, v[n]))
      return Bad(std::string("--rect: ") + NAMES[n] + ": expected a number, found \"" + std::string(field) +
                 "\"");
    start = comma + 1;
  }
  // The same checks and rounding as the Manual Snap dialog, and no more: an
  // area past the frame buffer's right or bottom edge wraps around, as the
  // console's frame buffer does.
  framegrab::SnapRequest r;
  const framegrab::ManualSnapInput typed{v[0], v[1], v[2], v[3], depth24};
  // Used below as an index into NAMES, so ManualField must keep the order X, Y, W, H.
  framegrab::ManualField invalid{};
  if (const base::Status checked = framegrab::ApplyManualSnap(typed, r, &invalid); !checked)
    return Bad(std::string("--rect: ") + NAMES[static_cast<size_t>(invalid)] + ": " +
               checked.Failure().Message());
  return r;
}

base::Result<uint32_t> ParseOffset(const std::string& text) {
  std::string_view digits = text;
  // from_chars does not take a "0x" prefix itself. A bare "0x" leaves no digits and is refused.
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits.remove_prefix(2);
  uint32_t value = 0;
  if (!ParseUnsigned(digits, 16, value) || value >= soundscope::SOUND_MEMORY_BYTES)
    return Bad("OFFSET: expected a hex offset below 80000, found \"" + text + "\"");
  return value;
}

base::Result<uint8_t> ParseFileNumber(const std::string& text) {
  uint32_t value = 0;
  if (!ParseUnsigned(text, 10, value) || value >= base::CARD_DATA_BLOCKS)
    return Bad("N: expected a save number from 0 to 14, found \"" + text + "\"");
  return static_cast<uint8_t>(value);
}

} // namespace cartctl
