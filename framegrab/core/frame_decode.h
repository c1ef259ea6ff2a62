#pragma once

// A rectangle of the frame buffer as a picture to show, at a view depth.
//
// Depths, for each 16-bit word w of a row, left to right:
//   4-bit   four pixels: bits 0-3 first, then 4-7, 8-11, 12-15; each an
//           index into a palette of 16 entries
//   8-bit   two pixels: bits 0-7 first, then 8-15; each an index into a
//           palette of 256 entries
//   15-bit  one pixel: red bits 0-4, green 5-9, blue 10-14, bit 15 the
//           semi-transparency (mask) bit
//   24-bit  the row's words as bytes (low byte of each word first), three
//           bytes a pixel: red, green, blue; W words give W x 2 / 3 pixels
//           (rounded down; a trailing part of a pixel is not shown)
// So a rectangle W words wide is W x 4 pixels wide at 4 bits, W x 2 at 8,
// W at 15 and W x 2 / 3 at 24; it is as many lines high as it has lines.
//
// A palette (CLUT) is 16 or 256 consecutive words of one frame buffer line
// starting at clut_x, clut_y, each a 15-bit colour as above. Components of
// 5 bits widen to 8 as c * 255 / 31 rounded (31 -> 255, 0 -> 0), the same
// as the PNG and BMP writers.
//
// Output layout: DecodedImage::pixels holds width x height 32-bit values,
// top row first, each row left to right, no padding between rows (bytes
// per line = width x 4). Each value is 0xAARRGGBB in the machine's own
// byte order, which is exactly QImage::Format_ARGB32 (not premultiplied),
// so a window can wrap the vector in a QImage without copying:
//   QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width,
//          img.height, img.width * 4, QImage::Format_ARGB32)
// Opaque pixels have alpha 0xFF; a transparent one (below) is 0x00000000.
//
// Options, at 4 and 8 bits applied to the palette entry a pixel shows and
// at 15 bits to the pixel's own word (at 24 bits they do nothing):
//   zero_transparent       a 16-bit value of 0 (the console's "draw
//                          nothing") becomes transparent, 0x00000000
//   mark_semi_transparent  a value with bit 15 set is blended half and
//                          half with a checkerboard of 2 x 2 picture-pixel
//                          squares, light (0xC0 grey) and dark (0x40
//                          grey), starting light at the picture's top left

#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.h"
#include "framegrab/core/frame_buffer.h"

namespace framegrab {

enum class ViewDepth : uint8_t { Bits4 = 4, Bits8 = 8, Bits15 = 15, Bits24 = 24 };

// 4, 8, 15 or 24 as a depth; anything else is nothing. 16 reads as 15.
std::optional<ViewDepth> ViewDepthFromBits(unsigned bits);
inline unsigned Bits(ViewDepth depth) { return static_cast<unsigned>(depth); }

// Picture pixels across for `words` words at `depth`.
inline uint32_t PictureWidth(uint32_t words, ViewDepth depth) {
  switch (depth) {
  case ViewDepth::Bits4:
    return words * 4;
  case ViewDepth::Bits8:
    return words * 2;
  case ViewDepth::Bits15:
    return words;
  case ViewDepth::Bits24:
    return words * 2 / 3;
  }
  return words;
}

// Palette entries a depth reads: 16 at 4 bits, 256 at 8, 0 otherwise.
uint32_t PaletteEntries(ViewDepth depth);

struct DecodeOptions {
  ViewDepth depth = ViewDepth::Bits15;
  uint32_t clut_x = 0; // palette position, words; used at 4 and 8 bits
  uint32_t clut_y = 0;
  bool zero_transparent = false;
  bool mark_semi_transparent = false;
};

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels; // 0xAARRGGBB, see above
};

// One 15-bit word as an opaque 0xFFRRGGBB (bit 15 ignored).
uint32_t Argb15(uint16_t word);

// Decodes `rect` of `frame` into `out` (its vector is reused: no allocation
// once it is large enough). Fails (BadValue), leaving `out` as it was, when
// the rectangle is not inside the frame buffer, holds no whole pixel at the
// depth (1 word at 24 bits), or the palette (at 4 and 8 bits) does not lie
// on one line inside the frame buffer.
base::Status DecodeRect(const FrameBuffer& frame, const FrameRect& rect, const DecodeOptions& options,
                        DecodedImage& out);

} // namespace framegrab
