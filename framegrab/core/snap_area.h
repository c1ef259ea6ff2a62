#pragma once

// The rectangle of the console's frame buffer that one snap copies, and the
// sizes that follow from it.
//
// The frame buffer is 1024 x 512 16-bit units. A 15-bit pixel fills one
// unit; a 24-bit pixel (red, green, blue bytes) fills one and a half, so a
// row of W 24-bit pixels spans ceil(3W / 2) units. The cartridge sends whole
// units, little-endian, rows top to bottom.

#include <cstdint>

namespace framegrab {

inline constexpr uint32_t FRAME_UNITS_ACROSS = 1024;
inline constexpr uint32_t FRAME_LINES = 512;

// Depth flag of the snap request and the display mode reply.
inline constexpr uint16_t DEPTH_15 = 0;
inline constexpr uint16_t DEPTH_24 = 1;

// Largest snap the Manual Snap dialog accepts: 1024 x 512 at 24 bits.
inline constexpr uint32_t MAX_SNAP_WIDTH = 1024;
inline constexpr uint32_t MAX_SNAP_HEIGHT = 512;
// Room for the largest snap, as received and as a picture (rows of 3072
// bytes need no padding): 1,572,864 bytes.
inline constexpr uint32_t MAX_SNAP_BYTES = MAX_SNAP_WIDTH * MAX_SNAP_HEIGHT * 3;

struct SnapArea {
  uint16_t x = 0;      // left edge, frame buffer units
  uint16_t y = 0;      // top line
  uint16_t width = 0;  // pixels
  uint16_t height = 0; // lines
  uint16_t depth = DEPTH_15;
};

inline uint32_t BytesPerPixel(const SnapArea& area) { return area.depth == DEPTH_24 ? 3 : 2; }

// Units across that the rectangle request asks for. Rounded up for an odd
// 24-bit width, so that the last pixel's third byte comes along; even widths
// give W + W / 2 units.
inline uint32_t UnitsAcross(const SnapArea& area) {
  return area.depth == DEPTH_24 ? (uint32_t{area.width} * 3 + 1) / 2 : area.width;
}

// Bytes of one row as received, and of the whole snap.
inline uint32_t ReceivedRowBytes(const SnapArea& area) { return UnitsAcross(area) * 2; }
inline uint32_t ReceivedBytes(const SnapArea& area) { return ReceivedRowBytes(area) * area.height; }

} // namespace framegrab
