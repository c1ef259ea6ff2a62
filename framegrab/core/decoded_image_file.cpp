/*
 * Encodes a decoded picture as BMP or PNG, chosen by the extension of the path. The BMP way
 * repacks the pixels into a 24-bit Picture and hands it to the BMP writer. The PNG way encodes the
 * whole file in memory before the path is touched, so an encoding failure leaves an existing file
 * alone.
 */
#include "framegrab/core/decoded_image_file.h"

#include <png.h>

#include <cstring>

#include "base/file_io.h"
#include "base/file_name.h"
#include "framegrab/core/bmp_file.h"
#include "framegrab/core/png_file.h"

namespace framegrab {

Picture PictureFromDecoded(const DecodedImage& image) {
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.bit_count = 24;
  // The zero fill also sets the padding at the end of each row: 3 pixels take 9 bytes, and the
  // other 3 bytes of the 12-byte stride stay 0.
  picture.pixels.assign(picture.ImageSize(), 0);
  const uint32_t stride = picture.Stride();
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* row = picture.pixels.data() + size_t{image.height - 1 - y} * stride;
    const uint32_t* in = image.pixels.data() + size_t{y} * image.width;
    for (uint32_t x = 0; x < image.width; ++x) {
      row[x * 3] = static_cast<uint8_t>(in[x]);
      row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return picture;
}

base::Result<std::vector<uint8_t>> DecodedPngBytes(const DecodedImage& image, bool keep_alpha) {
  // The encoder takes its row lengths from width and height alone, so the pixel count has to match
  // them exactly. The product is formed in size_t so that it cannot wrap at 32 bits.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.width} * image.height)
    return base::Error(base::ErrorCode::BadValue,
                       "picture: expected " + std::to_string(size_t{image.width} * image.height) +
                           " pixels, found " + std::to_string(image.pixels.size()));
  const unsigned channels = keep_alpha ? 4 : 3;
  std::vector<uint8_t> rows(image.pixels.size() * channels);
  uint8_t* out = rows.data();
  for (uint32_t argb : image.pixels) {
    *out++ = static_cast<uint8_t>(argb >> 16);
    *out++ = static_cast<uint8_t>(argb >> 8);
    *out++ = static_cast<uint8_t>(argb);
    if (keep_alpha) *out++ = static_cast<uint8_t>(argb >> 24);
  }
  png_image png;
  // libpng's simplified API needs the structure zeroed, its opaque pointer included, before the
  // version is set.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = keep_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> file;
  // With no buffer this call only reports the size needed; the second call writes. The row stride
  // of 0 means rows are packed without padding, as the loop above made them.
  bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr);
  if (ok) {
    file.resize(size);
    ok = png_image_write_to_memory(&png, file.data(), &size, 0, rows.data(), 0, nullptr);
  }
  if (!ok) {
    // The message lives inside the png structure, so it is copied out before the release.
    const std::string why = png.message;
    png_image_free(&png);
    return base::Error(base::ErrorCode::Unsupported, "PNG encoding failed: " + why);
  }
  // The second call sets size to the bytes it really wrote, and the vector is trimmed to that.
  file.resize(size);
  png_image_free(&png);
  return file;
}

base::Status WriteDecodedImage(const std::string& path, const DecodedImage& image, bool keep_alpha) {
  const std::string extension = base::LowerExtension(path);
  if (extension == ".bmp") return WriteBmpFile(path, PictureFromDecoded(image));
  if (extension != ".png")
    return base::Error(base::ErrorCode::BadValue, path + ": expected a name ending in .png or .bmp");
  auto bytes = DecodedPngBytes(image, keep_alpha);
  if (!bytes) return bytes.Failure().In(path);
  return base::WriteFileAtomically(path, *bytes);
}

} // namespace framegrab
