#pragma once

// Decoding the game's texts into Shift-JIS.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wordpeek {

// The game text that starts at `offset` of `data`, as Shift-JIS bytes (two
// per character, no terminator). The text ends at its zero byte; a text
// whose first byte is 0, or an offset at or past the end, gives an empty
// string.
//
// A text without a zero byte runs on into the bytes that follow it, as the
// game itself would read it, and ends at the end of `data` (the image) at the
// latest: what it shows is the characters decoded up to there, with no mark
// of its own, so a damaged record is visible and can still be deleted.
std::string DecodeGameText(std::span<const uint8_t> data, size_t offset);

} // namespace wordpeek
