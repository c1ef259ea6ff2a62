#pragma once

// The picture framegrab shows and saves: a pixel array exactly as a BMP
// file stores it, and the fields of its 40-byte information header.
//
// Rows run from the bottom of the picture to the top, each Stride() bytes:
// W x 2 (16 bits per pixel, 5-5-5 with blue in bits 0-4, green 5-9, red
// 10-14, little-endian) or W x 3 (blue, green, red), padded with zeros to a
// multiple of 4 bytes. The pixel vector is allocated once, large enough for
// the largest snap, and only its first ImageSize() bytes belong to the
// picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framegrab {

inline constexpr size_t INFO_HEADER_SIZE = 40;

struct Picture {
  uint32_t width = 256;
  uint32_t height = 240;
  uint16_t bit_count = 16; // 16 or 24
  std::vector<uint8_t> pixels;

  uint32_t Stride() const { return (width * (bit_count / 8u) + 3u) & ~3u; }
  uint32_t ImageSize() const { return Stride() * height; }
};

// The picture before the first snap: 256 x 240, 16 bits per pixel, black
// (an image size of 122,880 bytes), with room for the largest snap.
Picture InitialPicture();

// The 40-byte information header of `picture`, little-endian: size 40,
// width, height (positive: rows bottom-up), planes 1, bit count,
// compression 0, image size, then resolutions and colour counts, all 0.
std::array<uint8_t, INFO_HEADER_SIZE> InfoHeader(const Picture& picture);

} // namespace framegrab
