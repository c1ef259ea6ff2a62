#pragma once

// A picture as a PNG file (8-bit RGB, rows top to bottom), written without
// any window library so that command-line programs can save PNG too.
// 15-bit pixels are widened to 8 bits per component as c * 255 / 31,
// rounded, so that 31 becomes 255 and 0 stays 0.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "framegrab/core/picture.h"

namespace framegrab {

// The picture as rows of red, green, blue bytes, top row first.
std::vector<uint8_t> PictureRgbRows(const Picture& picture);

// The whole PNG file, or Unsupported when the encoder fails.
base::Result<std::vector<uint8_t>> PngFileBytes(const Picture& picture);

// Replaces `path` with the PNG file through a temporary file beside it; on
// failure (Io, with the path and the reason) an existing file stays as it
// was and no new file is left.
base::Status WritePngFile(const std::string& path, const Picture& picture);

// True when `path` ends in ".png" in any case.
bool HasPngExtension(const std::string& path);

} // namespace framegrab
