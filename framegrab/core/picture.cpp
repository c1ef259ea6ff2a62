#include "framegrab/core/picture.h"

#include "base/byte_io.h"
#include "framegrab/core/snap_area.h"

namespace framegrab {

Picture InitialPicture() {
  Picture picture;
  picture.pixels.assign(MAX_SNAP_BYTES, 0);
  return picture;
}

std::array<uint8_t, INFO_HEADER_SIZE> InfoHeader(const Picture& picture) {
  std::array<uint8_t, INFO_HEADER_SIZE> header{};
  base::StoreU32LE(&header[0], INFO_HEADER_SIZE);
  base::StoreU32LE(&header[4], picture.width);
  base::StoreU32LE(&header[8], picture.height);
  base::StoreU16LE(&header[12], 1);
  base::StoreU16LE(&header[14], picture.bit_count);
  base::StoreU32LE(&header[20], picture.ImageSize());
  return header;
}

} // namespace framegrab
