#pragma once

// A save's icon BMP (16 colours, cardvault's MakeIconBmp) as a picture that
// framegrab's writers save, so that `card icon N x.png` writes a PNG through
// the same writer as `frame grab x.png`.

#include <cstdint>
#include <span>

#include "base/error.h"
#include "framegrab/core/picture.h"

namespace cartctl {

// The 24-bit picture of a 4-bit BMP file: the same size, each pixel its
// palette colour. BadFormat when `bmp` is not a whole uncompressed 4-bit
// BMP file or a pixel names a colour past its palette.
base::Result<framegrab::Picture> IconPicture(std::span<const uint8_t> bmp);

} // namespace cartctl
