#pragma once

// What the PocketStation's 32 x 32 display shows: the clock as HH:MM, a dot
// that walks along a track once a minute, and a ball that bounces every few
// tenths of a second, so that a live view shows motion.
//
// Display memory (128 bytes at 0x0D000100): 32 rows of 4 bytes, top row
// first; in each byte bit 0 is the leftmost of its 8 pixels; 1 is dark.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cartsim/pocketstation/pocket_clock.h"

namespace cartsim {

inline constexpr uint32_t DISPLAY_ADDRESS = 0x0D000100;
inline constexpr size_t DISPLAY_BYTES = 128;

std::array<uint8_t, DISPLAY_BYTES> RenderDisplay(const PocketDateTime& now, int64_t milliseconds);

// Whether the pixel at (x, y) of a display picture is dark.
bool DisplayPixel(const std::array<uint8_t, DISPLAY_BYTES>& picture, unsigned x, unsigned y);

} // namespace cartsim
