#pragma once

// The comment as the save title's source: the user types Unicode (UTF-8
// here), the title conversion takes Shift-JIS bytes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cheatsmith {

// The comment in Shift-JIS, cut after the last whole character within
// MAX_COMMENT_BYTES. Nothing when it holds a character without a Shift-JIS
// form or is not valid UTF-8: such a title would show garbage.
std::optional<std::vector<uint8_t>> CommentToShiftJis(std::string_view comment);

} // namespace cheatsmith
