#pragma once

// The layout of a BMP picture: file header, info header, palette and where
// the pixel rows lie. The one reader of BMP headers in the suite; each user
// narrows the accepted set further (depths, sizes, compression).
//
// A BMP file is a 14-byte file header (little-endian):
//    0  "BM"
//    2  u32 file size (not relied on)
//    6  u32 reserved
//   10  u32 offset of the pixel rows from the start of the file
// followed by an info header of at least 40 bytes:
//    0  u32 info header size (40, 108 or 124; the palette follows it)
//    4  i32 width in pixels
//    8  i32 height: positive for rows stored bottom-up, negative top-down
//   12  u16 planes (1)
//   14  u16 bits per pixel
//   16  u32 compression (0 none, 3 bit fields; the others are run-length)
//   20  u32 image size, 24/28 resolution (not relied on)
//   32  u32 colours used (0: all 2^bits for depths of 8 and less)
//   36  u32 important colours (not relied on)
// then the palette, 4 bytes per entry (blue, green, red, 0), for depths of
// 8 bits and less. Pixel rows are padded to 4 bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"

namespace base {

inline constexpr size_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr size_t BMP_INFO_HEADER_SIZE = 40;

enum class BmpRowOrder : uint8_t { BottomUp, TopDown };

struct BmpLayout {
  int32_t width = 0; // pixels, at least 1
  uint32_t rows = 0; // at least 1
  BmpRowOrder row_order = BmpRowOrder::BottomUp;
  uint16_t bit_count = 0;   // 1, 4, 8, 16, 24 or 32
  uint32_t compression = 0; // as stored
  uint32_t info_size = 0;   // at least 40
  // The colours of a depth of 8 bits or less, 0x00RRGGBB: as many as the
  // colours-used field says (at most 2^bits; 0 means 2^bits). Empty above 8
  // bits.
  std::vector<uint32_t> palette;
  // Where the pixel rows start, from the start of the span that was read
  // (0 for an info header read alone: its pixels live elsewhere).
  uint32_t pixel_offset = 0;

  // Bytes per stored row, padded to 4.
  size_t Stride() const { return ((static_cast<size_t>(width) * bit_count + 31) / 32) * 4; }
  // Bytes of all rows. Only a layout from ReadBmpFile is known to fit its file.
  size_t ImageSize() const { return Stride() * rows; }
};

// Reads an info header and its palette from `info` (the bytes from the info
// header's first byte on). Checks: a complete header of at least 40 bytes,
// one plane, a width of at least 1, a height other than 0, a depth of 1, 4,
// 8, 16, 24 or 32 bits, and a complete palette.
Result<BmpLayout> ReadBmpInfo(std::span<const uint8_t> info);

// Reads a whole BMP file: "BM", the file header, then as ReadBmpInfo; the
// pixel rows must lie entirely inside `file`.
Result<BmpLayout> ReadBmpFile(std::span<const uint8_t> file);

} // namespace base
