#include "cheatsmith/app/comment_text.h"

#include "cheatsmith/app/settings.h"
#include "platform/shift_jis.h"

namespace cheatsmith {
namespace {

bool IsLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

} // namespace

std::optional<std::vector<uint8_t>> CommentToShiftJis(std::string_view comment) {
  bool lossless = true;
  std::vector<uint8_t> bytes = platform::Utf8ToShiftJis(comment, &lossless);
  if (!lossless) return std::nullopt;
  size_t kept = 0;
  while (kept < bytes.size()) {
    const size_t width = IsLeadByte(bytes[kept]) ? 2 : 1;
    if (kept + width > MAX_COMMENT_BYTES) break;
    kept += width;
  }
  bytes.resize(kept);
  return bytes;
}

} // namespace cheatsmith
