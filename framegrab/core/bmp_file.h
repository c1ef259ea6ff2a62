#pragma once

// A picture as a BMP file: the 14-byte file header, the 40-byte
// information header (InfoHeader in picture.h) and the pixel rows as the
// picture holds them (bottom-up, padded to 4 bytes), with no colour table.
//
// File header, little-endian:
//   0  "BM"
//   2  file size: 54 + image size
//   6  two reserved words, 0
//  10  offset of the pixel data: 54

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "framegrab/core/picture.h"

namespace framegrab {

inline constexpr size_t FILE_HEADER_SIZE = 14;
inline constexpr size_t BMP_HEADERS_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;

// Both headers, 54 bytes.
std::array<uint8_t, BMP_HEADERS_SIZE> BmpHeaders(const Picture& picture);

// The whole file.
std::vector<uint8_t> BmpFileBytes(const Picture& picture);

// Replaces `path` with the BMP file through a temporary file beside it; on
// failure (Io, with the path and the reason) an existing file stays as it
// was and no new file is left.
base::Status WriteBmpFile(const std::string& path, const Picture& picture);

} // namespace framegrab
