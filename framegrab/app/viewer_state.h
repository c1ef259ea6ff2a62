#pragma once

// What framegrab's window shows: a whole frame buffer (snaps are written
// into it where they came from; a dump or an emulator's frame buffer
// replaces it; TIM files are placed on it over a dark background), the
// rectangle of it in the picture, and how that rectangle is decoded (depth,
// palette, semi-transparency marks). No Qt.
//
// "Picture pixels" are the decoded picture's pixels: at 4 bits a frame
// buffer word is four of them, at 8 bits two, at 15 bits one, and at 24
// bits three words hold two; so picture pixel x lies in word shown.x +
// x / 4, x / 2, x or x * 3 / 2.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/snap_request.h"
#include "framegrab/core/tim_file.h"

namespace framegrab {

// The background TIM files are placed on: black at 15 and 24 bits, and
// one even colour (palette entry 0) at 4 and 8 bits.
inline constexpr uint16_t TIM_BACKGROUND_WORD = 0;

struct PlacedImage {
  std::string name; // the file's name
  TimMode mode = TimMode::Bits16;
  FrameRect image_rect;
  bool has_clut = false;
  FrameRect clut_rect;
};

struct FramePoint {
  uint32_t x = 0; // word
  uint32_t y = 0; // line
};

// A rectangle of picture pixels.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct ViewerState {
  FrameBuffer frame;
  FrameRect shown{0, 0, 256, 240};
  DecodeOptions options;
  // The depth a palette pick turns a 15- or 24-bit view to.
  ViewDepth indexed_depth = ViewDepth::Bits4;
  // TIM files placed since the frame buffer was last replaced.
  std::vector<PlacedImage> placed;

  // The frame buffer word under picture pixel (x, y), wrapping at the edges.
  FramePoint FramePointOf(int32_t x, int32_t y) const;
  uint16_t WordAt(FramePoint point) const { return frame.At(point.x, point.y); }

  // The words that hold the picture pixels of `pixels` (partly covered
  // words included), inside the shown rectangle.
  FrameRect RectOfPixels(const PixelRect& pixels) const;
  // The picture pixels of `rect` (a rectangle inside the shown one).
  PixelRect PixelsOfRect(const FrameRect& rect) const;

  // Decodes the shown rectangle with the options.
  base::Status Decode(DecodedImage& out) const { return DecodeRect(frame, shown, options, out); }
};

// The word (from the left of the picture) that picture pixel `pixel` lies in.
uint32_t WordOfPixel(uint32_t pixel, ViewDepth depth);
// The first word past picture pixels 0 .. pixel_end - 1.
uint32_t WordEndOfPixels(uint32_t pixel_end, ViewDepth depth);

// The snap request that takes `rect` at `depth`: 24 bits for a 24-bit view
// (W x 2 / 3 pixels), 15 bits otherwise (as many pixels as words).
SnapRequest SnapRequestFor(const FrameRect& rect, ViewDepth depth);

// Writes the words a snap received (UnitsAcross(area) words a row,
// little-endian, rows top to bottom) into the frame buffer where they came
// from, wrapping past the right and bottom edges as the console does. The
// rectangle they cover, cut at the frame buffer's edges.
FrameRect PasteSnap(FrameBuffer& frame, const SnapArea& area, const std::vector<uint8_t>& received);

// Replaces the frame buffer with the dark background when no TIM is placed
// yet, then places `tim` and lists it under `name`.
void PlaceOnCanvas(ViewerState& state, const TimImage& tim, const std::string& name);

} // namespace framegrab
