#pragma once

// Frame buffer pixels as received into a picture, in one pass.
//
// `received` holds area.height rows of ReceivedRowBytes(area) bytes, top row
// first: 15-bit pixels as little-endian words (red bits 0-4, green 5-9,
// blue 10-14, bit 15 the console's mask bit), or 24-bit pixels as red,
// green, blue bytes (a row of odd width carries one byte more, unused).
// The picture gets the area's width, height and depth and the rows
// bottom-up: 15-bit words with red and blue swapped and bit 15 cleared,
// 24-bit pixels as blue, green, red; rows padded with zeros to 4 bytes.

#include <cstdint>
#include <span>

#include "base/error.h"
#include "framegrab/core/picture.h"
#include "framegrab/core/snap_area.h"

namespace framegrab {

// One 15-bit frame buffer word as a 16-bit BMP pixel.
inline uint16_t ConvertPixel15(uint16_t in) {
  return static_cast<uint16_t>((in & 0x03E0) | ((in >> 10) & 0x001F) | ((in & 0x001F) << 10));
}

// Fails (BadValue) and leaves the picture as it was when the area is empty,
// of another depth, or does not fit `received` or the picture's pixels.
base::Status ConvertPixels(std::span<const uint8_t> received, const SnapArea& area, Picture& picture);

} // namespace framegrab
