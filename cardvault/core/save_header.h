#pragma once

// The save header: the first frames of a save's first block, which the
// card manager reads for the title and the icon (the card's geometry is
// base/card_geometry.h's, the save files around the blocks cardfile's).
//   0x00  2  magic "SC"
//   0x02  1  icon display flag: low two bits = number of icon frames (1-3)
//   0x03  1  block number
//   0x04 64  title, Shift-JIS, NUL-terminated when shorter
//   0x60 32  palette: 16 colours, 16 bits each, little-endian (red bits
//            0-4, green 5-9, blue 10-14; bit 15 unused)
//   0x80 128 x 3  icon frames: 16 rows of 8 bytes, top row first, low
//            nibble = left pixel, each nibble a palette index

#include <cstddef>

namespace cardvault {

inline constexpr size_t HEADER_ICON_FLAG = 0x02;
inline constexpr size_t HEADER_TITLE = 0x04;
inline constexpr size_t HEADER_TITLE_SIZE = 64;
inline constexpr size_t HEADER_PALETTE = 0x60;
inline constexpr size_t HEADER_ICON_FRAMES = 0x80;
inline constexpr size_t ICON_FRAME_SIZE = 128;
inline constexpr size_t MAX_ICON_FRAMES = 3;

// What icon loading reads of each file at least: the header frame and the
// first icon frame.
inline constexpr size_t ICON_HEADER_READ = 256;
// ... and at most: the header frame and all three icon frames. A save's
// read stops after the frames its icon flag counts.
inline constexpr size_t ICON_HEADER_MAX_READ = HEADER_ICON_FRAMES + ICON_FRAME_SIZE * MAX_ICON_FRAMES;

} // namespace cardvault
