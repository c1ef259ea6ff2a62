#pragma once

// Save icons: the palette and 4-bit frames of a save header (save_header.h)
// turned into bitmap pictures.
//
// Icon BMP (little-endian): a 14-byte file header ("BM", file size
// 118 + 128 x f, 0, pixel offset 118), a 40-byte info header (width 16,
// height 16 x f, 1 plane, 4 bits, no compression, 16 colours used), a
// 64-byte colour table (blue, green, red, 0 for each palette entry) and
// 128 x f bytes of rows, 8 bytes each, bottom row first. Frame 0 makes the
// bottom 16 rows, each further frame the 16 above the previous one.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cardvault {

inline constexpr size_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr size_t ICON_BMP_HEADER_SIZE = 118; // file header, info header, colour table
inline constexpr size_t ICON_ROWS_PER_FRAME = 16;

// A colour-table entry (blue, green, red, 0) of a 15-bit palette colour:
// each 5-bit component times 8; bit 15 is ignored.
std::array<uint8_t, 4> ColourTableEntry(uint16_t colour);

// The 16 rows of one 128-byte icon frame as bitmap rows: last row first,
// each byte's nibbles swapped (bitmaps keep the left pixel high).
std::array<uint8_t, 128> FrameToRows(std::span<const uint8_t, 128> frame);

// Number of icon frames of a save header's icon display flag: its low two
// bits. A flag whose low bits are 0 names no frame count; every save
// carries at least the first frame, so it counts as one frame.
uint32_t IconFrameCount(uint8_t icon_flag);

// The icon BMP of `frames` frames from a save header's first
// 128 + 128 x frames bytes (`header` may be longer; it must hold those).
// Empty when `header` is too short or `frames` is not 1 to 3.
std::vector<uint8_t> MakeIconBmp(std::span<const uint8_t> header, uint32_t frames);

} // namespace cardvault
