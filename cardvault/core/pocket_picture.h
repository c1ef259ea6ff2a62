#pragma once

// The PocketStation's 32 x 32 display picture as the device keeps it: 128
// bytes, 32 rows of 4 bytes, top row first; in each byte bit 0 is the
// leftmost of its 8 pixels; a 1 bit is a dark pixel.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cardvault {

inline constexpr unsigned DISPLAY_SIDE = 32;
inline constexpr unsigned DISPLAY_ROW_BYTES = 4;

using DisplayPicture = std::array<uint8_t, DISPLAY_SIDE * DISPLAY_ROW_BYTES>;

// Whether the pixel at (x, y), both 0 to 31, is dark.
bool IsDarkPixel(const DisplayPicture& picture, unsigned x, unsigned y);

// The same picture with the leftmost pixel of each byte in bit 7, rows top
// first: the layout of a top-down 1-bit bitmap.
DisplayPicture LeftmostInHighBit(const DisplayPicture& picture);

} // namespace cardvault
