/*
 * Expands a 4-bit palette BMP into a 24-bit picture, checking the format first and each pixel's
 * colour index as it goes.
 */
#include "cartctl/core/icon_picture.h"

#include <string>

#include "base/bmp.h"

namespace cartctl {

base::Result<framegrab::Picture> IconPicture(std::span<const uint8_t> bmp) {
  auto layout = base::ReadBmpFile(bmp);
  if (!layout) return base::Error(base::ErrorCode::BadFormat, "icon: " + layout.Failure().Message());
  // The loop below reads two pixels from each byte, which holds for uncompressed 4-bit rows alone.
  if (layout->bit_count != 4 || layout->compression != 0)
    return base::Error(base::ErrorCode::BadFormat, "icon: expected an uncompressed 4-bit BMP, found " +
                                                       std::to_string(layout->bit_count) +
                                                       " bits, compression " +
                                                       std::to_string(layout->compression));
  framegrab::Picture picture;
  picture.width = static_cast<uint32_t>(layout->width);
  picture.height = layout->rows;
  picture.bit_count = 24;
  // ImageSize needs the width, height and bit count set above, so this has to come after them.
  picture.pixels.assign(picture.ImageSize(), 0);
  for (uint32_t row = 0; row < picture.height; ++row) {
    // The picture keeps its rows bottom-up, as a bottom-up BMP does.
    const uint32_t stored = layout->row_order == base::BmpRowOrder::BottomUp ? row : picture.height - 1 - row;
    // In a top-down file of 16 rows, picture row 0 is read from stored row 15. The two strides
    // differ, as the depths do.
    const uint8_t* in = bmp.data() + layout->pixel_offset + size_t{stored} * layout->Stride();
    uint8_t* out = picture.pixels.data() + size_t{row} * picture.Stride();
    for (uint32_t x = 0; x < picture.width; ++x) {
      // A byte 0x3A holds colour 3 at an even x and colour 10 at the odd x after it.
      const unsigned index = (x % 2 == 0) ? in[x / 2] >> 4 : in[x / 2] & 0xF; // left pixel high
      if (index >= layout->palette.size())
        return base::Error(base::ErrorCode::BadFormat, "icon: expected colours 0 to " +
                                                           std::to_string(layout->palette.size() - 1) +
                                                           ", found " + std::to_string(index));
      const uint32_t colour = layout->palette[index]; // 0x00RRGGBB
      // Bytes go out as blue, green, red: colour 0x00FF8000 is stored as 00 80 FF.
      out[x * 3] = static_cast<uint8_t>(colour);
      out[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(colour >> 16);
    }
  }
  return picture;
}

} // namespace cartctl
