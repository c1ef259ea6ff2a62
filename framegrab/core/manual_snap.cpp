#include "framegrab/core/manual_snap.h"

#include <algorithm>
#include <limits>
#include <string>

namespace framegrab {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

uint64_t RoundUpTo4(uint64_t value) { return (value + 3) & ~uint64_t{3}; }

base::Status Invalid(ManualField field, ManualField* invalid, const char* name, uint64_t found,
                     const char* expected) {
  if (invalid) *invalid = field;
  return base::Error(base::ErrorCode::BadValue,
                     std::string(name) + ": expected " + expected + ", found " + std::to_string(found));
}

} // namespace

uint32_t ReadEditNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value =
        std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), std::numeric_limits<uint32_t>::max());
  }
  return static_cast<uint32_t>(value);
}

base::Status ApplyManualSnap(const ManualSnapInput& typed, SnapRequest& request, ManualField* invalid) {
  const uint64_t x = RoundUpTo4(typed.x);
  if (x > FRAME_UNITS_ACROSS) return Invalid(ManualField::X, invalid, "X", x, "0 to 1024");
  request.x = static_cast<uint16_t>(x);

  // Y is kept as typed even when it is refused, so that the dialog shows it
  // again; a value past 16 bits is kept as 65535.
  request.y = static_cast<uint16_t>(std::min<uint32_t>(typed.y, 0xFFFF));
  if (typed.y > FRAME_LINES) return Invalid(ManualField::Y, invalid, "Y", typed.y, "0 to 512");

  const uint64_t width = RoundUpTo4(typed.width);
  if (width == 0 || width > MAX_SNAP_WIDTH)
    return Invalid(ManualField::Width, invalid, "W", width, "1 to 1024");
  request.width = static_cast<uint16_t>(width);

  if (typed.height == 0 || typed.height > MAX_SNAP_HEIGHT)
    return Invalid(ManualField::Height, invalid, "H", typed.height, "1 to 512");
  request.height = static_cast<uint16_t>(typed.height);

  request.depth = typed.depth24 ? DEPTH_24 : DEPTH_15;
  return {};
}

} // namespace framegrab
