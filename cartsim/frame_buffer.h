#pragma once

// The console's frame buffer as the frame grabber service sees it: 1024 x
// 512 16-bit words, and the display mode (the area on display and its
// depth).
//
// A 15-bit pixel is one word: bits 0-4 red, 5-9 green, 10-14 blue, bit 15
// the mask bit. In 24-bit mode a display row holds 3 bytes per pixel (red,
// green, blue) packed from the row's first word on, low byte of each word
// first, so W pixels fill W * 3 / 2 words.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "cartsim/default_console.h"

namespace cartsim {

inline constexpr int FRAME_WIDTH = 1024;
inline constexpr int FRAME_HEIGHT = 512;

struct FrameBuffer {
  std::vector<uint16_t> words = std::vector<uint16_t>(FRAME_WIDTH * FRAME_HEIGHT);
  // Display mode: displayed area in frame buffer words (x) and lines (y),
  // its size in pixels, and its depth.
  uint16_t x = 0, y = 0, width = 320, height = 240;
  FrameDepth depth = FrameDepth::Bits15;

  uint16_t& At(int column, int line) { return words[static_cast<size_t>(line) * FRAME_WIDTH + column]; }
  uint16_t At(int column, int line) const { return words[static_cast<size_t>(line) * FRAME_WIDTH + column]; }
};

// A decoded picture: width x height pixels of red, green, blue bytes, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Decodes an uncompressed BMP (24 or 32 bits per pixel, either row order)
// or a binary PPM (P6, maximum value 255). An error for anything else or a
// damaged file.
base::Result<Picture> DecodePicture(std::span<const uint8_t> file);

// Puts the picture at the top-left corner of the frame buffer in the given
// depth and sets the display mode to it. Parts that do not fit (wider than
// 1024 pixels at 15 bits, 682 at 24, or taller than 512 lines) are cut off.
FrameBuffer FrameFromPicture(const Picture& picture, FrameDepth depth);

// The built-in 320 x 240 test pattern: colour bars over a grey ramp, a
// white frame and a marker in the top-left corner.
Picture TestPattern();

} // namespace cartsim
