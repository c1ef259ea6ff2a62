#include "cheatsmith/core/icon.h"

#include "base/bmp.h"

namespace cheatsmith {
namespace {

constexpr int32_t SIDE = 16;
constexpr size_t ROW_BYTES = 8;
constexpr size_t ROWS = 16;

// Pixels one nibble each, left pixel in the low nibble.
constexpr Icon DEFAULT_ICON = {
    {0x281F, 0x6C41, 0x01BF, 0x000D, 0x02DF, 0x540D, 0x5640, 0x7FFF, 0x03FF, 0x7FE0, 0x7C1F, 0x03E0, 0x0000,
     0x0000, 0x0000, 0x0000},
    {
        0x11, 0x11, 0x01, 0x33, 0x3B, 0x13, 0x11, 0x11, 0x11, 0x11, 0x33, 0x37, 0x83, 0x33, 0x11, 0x11,
        0x11, 0x11, 0xB3, 0x33, 0x30, 0x83, 0x11, 0x11, 0x11, 0x11, 0x96, 0x93, 0x99, 0x63, 0x11, 0x11,
        0x11, 0x11, 0x61, 0x99, 0x99, 0x16, 0x11, 0x11, 0x11, 0x11, 0x51, 0xAA, 0xAA, 0x15, 0x44, 0x11,
        0x11, 0x11, 0xA5, 0xA7, 0xAA, 0x44, 0x12, 0x11, 0x11, 0x11, 0xAA, 0xAA, 0x44, 0x24, 0x14, 0x11,
        0x11, 0x11, 0xA5, 0x44, 0x44, 0x42, 0x11, 0x11, 0x11, 0x41, 0x44, 0x24, 0x24, 0x24, 0x11, 0x11,
        0x11, 0x11, 0x44, 0x42, 0x42, 0x12, 0x11, 0x11, 0x11, 0x11, 0x21, 0x24, 0x24, 0x14, 0x11, 0x11,
        0x11, 0x11, 0x41, 0x42, 0x42, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x24, 0x24, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x11, 0x42, 0x12, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x21, 0x14, 0x11, 0x11, 0x11,
    }};

uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>((b >> 4) | (b << 4)); }

} // namespace

const Icon& DefaultIcon() { return DEFAULT_ICON; }

uint16_t PaletteColour(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10));
}

std::optional<Icon> LoadIcon(std::span<const uint8_t> bmp_file) {
  if (bmp_file.size() > MAX_ICON_FILE_SIZE) return std::nullopt;
  const base::Result<base::BmpLayout> layout = base::ReadBmpFile(bmp_file);
  if (!layout) return std::nullopt;
  // Only bottom-up (height 16, not -16) uncompressed 4-bit 16 x 16 files.
  if (layout->bit_count != 4 || layout->compression != 0 || layout->width != SIDE || layout->rows != ROWS ||
      layout->row_order != base::BmpRowOrder::BottomUp)
    return std::nullopt;

  // The palette follows the info header, whatever its size (40, 108 or 124
  // bytes), so that files with the newer headers get their own colours. A
  // file that uses fewer than 16 colours leaves the rest black.
  Icon icon;
  for (size_t k = 0; k < layout->palette.size(); ++k) {
    const uint32_t rgb = layout->palette[k];
    icon.palette[k] = PaletteColour(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                    static_cast<uint8_t>(rgb));
  }
  const uint8_t* pixels = bmp_file.data() + layout->pixel_offset; // bottom row first
  for (size_t row = 0; row < ROWS; ++row) {
    for (size_t k = 0; k < ROW_BYTES; ++k) {
      icon.bitmap[row * ROW_BYTES + k] = SwapNibbles(pixels[(ROWS - 1 - row) * ROW_BYTES + k]);
    }
  }
  return icon;
}

} // namespace cheatsmith
