#pragma once

// A decoded picture (frame_decode.h) as a PNG or BMP file.
//
// PNG: 8-bit RGBA when `keep_alpha` (transparent pixels stay transparent),
// otherwise 8-bit RGB, rows top to bottom. BMP: 24-bit, through the
// existing BMP writer (Picture, bmp_file.h); transparency is lost there.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/picture.h"

namespace framegrab {

// The decoded picture as a 24-bit BMP picture (rows bottom-up, blue,
// green, red), colours as they are, alpha dropped.
Picture PictureFromDecoded(const DecodedImage& image);

// The whole PNG file, or Unsupported when the encoder fails.
base::Result<std::vector<uint8_t>> DecodedPngBytes(const DecodedImage& image, bool keep_alpha);

// PNG or BMP by the extension of `path` (".png" or ".bmp", any case;
// BadValue otherwise), replaced through a temporary file.
base::Status WriteDecodedImage(const std::string& path, const DecodedImage& image, bool keep_alpha);

} // namespace framegrab
