#pragma once

// The save's icon: a palette of 16 colours (15-bit: bits 0-4 red, 5-9
// green, 10-14 blue) and one 16 x 16 bitmap of 4-bit palette indices, 8
// bytes per row, top row first, the left pixel in the low nibble.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace cheatsmith {

// An icon file larger than this is not a 16 x 16 4-bit BMP.
inline constexpr size_t MAX_ICON_FILE_SIZE = 64 * 1024;

struct Icon {
  std::array<uint16_t, 16> palette{};
  std::array<uint8_t, 128> bitmap{};
};

const Icon& DefaultIcon();

// Reads a 16 x 16, 4 bits per pixel, uncompressed, bottom-up BMP file.
// Nothing (shown as BAD_BMP_TEXT) when the file is too short, too large or
// fails a check.
std::optional<Icon> LoadIcon(std::span<const uint8_t> bmp_file);

// 15-bit colour from 8-bit red, green and blue.
uint16_t PaletteColour(uint8_t red, uint8_t green, uint8_t blue);

} // namespace cheatsmith
