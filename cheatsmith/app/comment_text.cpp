/*
 * Converts a UTF-8 comment to Shift-JIS, then measures it character by character to find where to
 * cut it.
 */
#include "cheatsmith/app/comment_text.h"

#include "base/shift_jis_lead.h"
#include "cheatsmith/app/settings.h"
#include "platform/shift_jis.h"

namespace cheatsmith {
std::optional<std::vector<uint8_t>> CommentToShiftJis(std::string_view comment) {
  bool lossless = true;
  std::vector<uint8_t> bytes = platform::Utf8ToShiftJis(comment, &lossless);
  if (!lossless) return std::nullopt;
  size_t kept = 0;
  while (kept < bytes.size()) {
    // With one byte of room left, a two-byte character ends the loop.
    const size_t width = base::IsShiftJisLeadByte(bytes[kept]) ? 2 : 1;
    if (kept + width > MAX_COMMENT_BYTES) break;
    kept += width;
  }
  bytes.resize(kept);
  return bytes;
}

} // namespace cheatsmith
