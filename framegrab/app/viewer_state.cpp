/*
 * Converts between picture pixels and frame buffer words, and writes snaps and TIM files into the
 * frame buffer. Going to words, a start rounds down and an end rounds up, so a selection grows to
 * cover partly touched words. The conversions read the state's shown rectangle and depth, so a
 * result no longer fits the picture once either changes. Pasting and placing change the frame's
 * words but leave the shown rectangle as it is.
 */
#include "framegrab/app/viewer_state.h"

#include <algorithm>

#include "framegrab/core/snap_area.h"

namespace framegrab {

// Rounds down to the word where the pixel begins. At 24 bits pixels 0, 1, 2 and 3 begin in words
// 0, 1, 3 and 4; pixel 1 starts in the upper half of word 1.
uint32_t WordOfPixel(uint32_t pixel, ViewDepth depth) {
  switch (depth) {
  case ViewDepth::Bits4:
    return pixel / 4;
  case ViewDepth::Bits8:
    return pixel / 2;
  case ViewDepth::Bits15:
    return pixel;
  case ViewDepth::Bits24:
    return pixel * 3 / 2;
  }
  return pixel;
}

// Rounds up so that the last pixel's word is counted: 5 pixels at 4 bits need 2 words, and at 24
// bits 1 pixel needs 2 words and 2 pixels need 3.
uint32_t WordEndOfPixels(uint32_t pixel_end, ViewDepth depth) {
  switch (depth) {
  case ViewDepth::Bits4:
    return (pixel_end + 3) / 4;
  case ViewDepth::Bits8:
    return (pixel_end + 1) / 2;
  case ViewDepth::Bits15:
    return pixel_end;
  case ViewDepth::Bits24:
    return (pixel_end * 3 + 1) / 2;
  }
  return pixel_end;
}

FramePoint ViewerState::FramePointOf(int32_t x, int32_t y) const {
  // Negative positions are clamped before the cast, since -1 as unsigned would become a huge pixel
  // number.
  const uint32_t word = shown.x + WordOfPixel(static_cast<uint32_t>(std::max(0, x)), options.depth);
  const uint32_t line = shown.y + static_cast<uint32_t>(std::max(0, y));
  return FramePoint{word % FRAME_BUFFER_WORDS_ACROSS, line % FRAME_BUFFER_LINES};
}

FrameRect ViewerState::RectOfPixels(const PixelRect& pixels) const {
  const uint32_t left = WordOfPixel(static_cast<uint32_t>(std::max(0, pixels.x)), options.depth);
  // The right edge is cut at the shown width. At 8 bits, pixels 3 to 6 give left 1 and right 4, so
  // three words cover four pixels.
  const uint32_t right =
      std::min(shown.width,
               WordEndOfPixels(static_cast<uint32_t>(std::max(0, pixels.x + pixels.width)), options.depth));
  const uint32_t top = static_cast<uint32_t>(std::max(0, pixels.y));
  const uint32_t bottom =
      std::min(shown.height, static_cast<uint32_t>(std::max(0, pixels.y + pixels.height)));
  // An empty selection, or one outside the picture, comes back with zero size; testing here also
  // keeps the unsigned subtractions below from wrapping.
  if (right <= left || bottom <= top) return FrameRect{shown.x + left, shown.y + top, 0, 0};
  return FrameRect{shown.x + left, shown.y + top, right - left, bottom - top};
}

PixelRect ViewerState::PixelsOfRect(const FrameRect& rect) const {
  const uint32_t left = rect.x >= shown.x ? rect.x - shown.x : 0;
  const uint32_t top = rect.y >= shown.y ? rect.y - shown.y : 0;
  // Both edges are converted and then subtracted, rather than converting the width alone, so
  // rectangles that touch in words also touch in pixels at 24 bits, where the rounding depends on
  // the position.
  const uint32_t x = PictureWidth(left, options.depth);
  const uint32_t end = PictureWidth(left + rect.width, options.depth);
  return PixelRect{static_cast<int32_t>(x), static_cast<int32_t>(top), static_cast<int32_t>(end - x),
                   static_cast<int32_t>(rect.height)};
}

SnapRequest SnapRequestFor(const FrameRect& rect, ViewDepth depth) {
  SnapRequest request;
  request.x = static_cast<uint16_t>(rect.x);
  request.y = static_cast<uint16_t>(rect.y);
  request.height = static_cast<uint16_t>(rect.height);
  if (depth == ViewDepth::Bits24) {
    request.depth = DEPTH_24;
    // Three words hold two pixels, so 256 words ask for 170. A single word would round to 0 and is
    // raised to 1.
    request.width = static_cast<uint16_t>(std::max<uint32_t>(1, rect.width * 2 / 3));
  } else {
    request.depth = DEPTH_15;
    request.width = static_cast<uint16_t>(rect.width);
  }
  return request;
}

FrameRect PasteSnap(FrameBuffer& frame, const SnapArea& area, const std::vector<uint8_t>& received) {
  const uint32_t units = UnitsAcross(area);
  const uint32_t x = area.x % FRAME_BUFFER_WORDS_ACROSS;
  const uint32_t y = area.y % FRAME_BUFFER_LINES;
  // Too few bytes write nothing, and the zero-size result tells the caller so.
  if (received.size() < size_t{units} * area.height * 2) return FrameRect{x, y, 0, 0};
  for (uint32_t row = 0; row < area.height; ++row) {
    uint16_t* line = frame.Row((y + row) % FRAME_BUFFER_LINES);
    const uint8_t* from = received.data() + size_t{row} * units * 2;
    // Each word wraps on its own within its line: 8 units at x 1020 fill words 1020 to 1023 and
    // then 0 to 3 of the same line, while the returned rectangle covers only the first four.
    for (uint32_t unit = 0; unit < units; ++unit)
      line[(x + unit) % FRAME_BUFFER_WORDS_ACROSS] =
          static_cast<uint16_t>(from[unit * 2] | (from[unit * 2 + 1] << 8));
  }
  return FrameRect{x, y, std::min(units, FRAME_BUFFER_WORDS_ACROSS - x),
                   std::min<uint32_t>(area.height, FRAME_BUFFER_LINES - y)};
}

void PlaceOnCanvas(ViewerState& state, const TimImage& tim, const std::string& name) {
  // An empty list is the only sign that the background is due, so code that replaces the frame
  // buffer has to clear the list as well. Later files keep what the earlier ones drew.
  if (state.placed.empty())
    std::fill(state.frame.words.begin(), state.frame.words.end(), TIM_BACKGROUND_WORD);
  PlaceTim(tim, state.frame);
  state.placed.push_back(PlacedImage{name, tim.mode, tim.image_rect, tim.has_clut, tim.clut_rect});
}

} // namespace framegrab
