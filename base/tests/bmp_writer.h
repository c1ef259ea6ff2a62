#pragma once

// BMP files written field by field for tests of BMP readers.

#include <cstdint>
#include <vector>

#include "base/byte_io.h"

namespace base::test {

struct BmpFields {
  int32_t width = 16;
  int32_t height = 16;
  uint16_t planes = 1;
  uint16_t bits = 4;
  uint32_t compression = 0;
  uint32_t info_size = 40;
  uint32_t colours_used = 0;
};

// File header, info header of `f.info_size` bytes, the palette (each entry
// stored as a little-endian word: blue, green, red, then the top byte), and
// the pixel bytes as given. The pixel offset points just past the palette.
inline std::vector<uint8_t> MakeBmpFile(const BmpFields& f, const std::vector<uint32_t>& palette,
                                        const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  const auto pixel_offset = static_cast<uint32_t>(14 + f.info_size + 4 * palette.size());
  w.WriteU8('B');
  w.WriteU8('M');
  w.WriteU32LE(static_cast<uint32_t>(pixel_offset + pixels.size()));
  w.WriteU32LE(0);
  w.WriteU32LE(pixel_offset);
  w.WriteU32LE(f.info_size);
  w.WriteU32LE(static_cast<uint32_t>(f.width));
  w.WriteU32LE(static_cast<uint32_t>(f.height));
  w.WriteU16LE(f.planes);
  w.WriteU16LE(f.bits);
  w.WriteU32LE(f.compression);
  w.WriteZeros(12);
  w.WriteU32LE(f.colours_used);
  if (f.info_size > 36) w.WriteZeros(f.info_size - 36);
  for (uint32_t entry : palette) w.WriteU32LE(entry);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

} // namespace base::test
