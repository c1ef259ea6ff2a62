#pragma once

// Icon frames of a save header as 16 x 16 pictures for the list.

#include <span>
#include <vector>

#include <QImage>

namespace cardvault {

// `header` holds at least the header frame and the first icon frame (256
// bytes). A null image when it is shorter.
QImage IconImage(std::span<const uint8_t> header);

// Frames 0 to `frames` - 1 of the icon; as many as `header` holds of them.
std::vector<QImage> IconImages(std::span<const uint8_t> header, uint32_t frames);

} // namespace cardvault
