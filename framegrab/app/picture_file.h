#pragma once

// Saving the current picture: a BMP file (the core's writer), or a PNG
// file through Qt's image writer when the name ends in ".png" (any case).
// Either way the file is replaced through a temporary file beside it, so a
// failure leaves an existing file as it was.

#include <string>
#include <string_view>

#include <QImage>

#include "base/error.h"
#include "framegrab/core/picture.h"

namespace framegrab {

bool IsPngName(std::string_view path);

// `image` is `picture` as shown, used for PNG.
base::Status SavePictureFile(const std::string& path, const Picture& picture, const QImage& image);

} // namespace framegrab
