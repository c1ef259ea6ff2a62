#include "framegrab/core/pixel_conversion.h"

#include <cstring>
#include <string>

#include "base/byte_io.h"

namespace framegrab {

base::Status ConvertPixels(std::span<const uint8_t> received, const SnapArea& area, Picture& picture) {
  using base::Error;
  using base::ErrorCode;
  if (area.width == 0 || area.height == 0 || area.depth > DEPTH_24)
    return Error(ErrorCode::BadValue, "snap: expected a non-empty 15- or 24-bit area, found " +
                                          std::to_string(area.width) + " x " + std::to_string(area.height) +
                                          " with depth flag " + std::to_string(area.depth));
  const size_t in_stride = ReceivedRowBytes(area);
  const size_t row_bytes = size_t{area.width} * BytesPerPixel(area);
  const size_t out_stride = (row_bytes + 3) & ~size_t{3};
  if (received.size() < in_stride * area.height)
    return Error(ErrorCode::BadValue, "snap: expected " + std::to_string(in_stride * area.height) +
                                          " bytes of pixels, found " + std::to_string(received.size()));
  if (picture.pixels.size() < out_stride * area.height)
    return Error(ErrorCode::TooLarge, "snap: expected at most " + std::to_string(picture.pixels.size()) +
                                          " bytes of picture, found " +
                                          std::to_string(out_stride * area.height));

  for (size_t r = 0; r < area.height; ++r) {
    const uint8_t* in = received.data() + r * in_stride;
    uint8_t* out = picture.pixels.data() + (area.height - 1 - r) * out_stride;
    if (area.depth == DEPTH_15) {
      for (size_t i = 0; i < area.width; ++i)
        base::StoreU16LE(out + i * 2, ConvertPixel15(base::LoadU16LE(in + i * 2)));
    } else {
      for (size_t i = 0; i < area.width; ++i) {
        out[i * 3 + 0] = in[i * 3 + 2];
        out[i * 3 + 1] = in[i * 3 + 1];
        out[i * 3 + 2] = in[i * 3 + 0];
      }
    }
    std::memset(out + row_bytes, 0, out_stride - row_bytes);
  }
  picture.width = area.width;
  picture.height = area.height;
  picture.bit_count = area.depth == DEPTH_24 ? 24 : 16;
  return {};
}

} // namespace framegrab
