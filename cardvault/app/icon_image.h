#pragma once

// The first icon frame of a save header as a 16 x 16 picture for the list.

#include <span>

#include <QImage>

namespace cardvault {

// `header` holds at least the header frame and the first icon frame (256
// bytes). A null image when it is shorter.
QImage IconImage(std::span<const uint8_t> header);

} // namespace cardvault
