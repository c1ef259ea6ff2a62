#include "cheatsmith/core/icon.h"

#include "base/byte_io.h"

namespace cheatsmith {
namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
// BMP field offsets from the start of the file.
constexpr size_t PIXEL_OFFSET_AT = 10;
constexpr size_t INFO_SIZE_AT = 14;
constexpr size_t WIDTH_AT = 18;
constexpr size_t HEIGHT_AT = 22;
constexpr size_t PLANES_AT = 26;
constexpr size_t BITS_AT = 28;
constexpr size_t COMPRESSION_AT = 30;
constexpr size_t MIN_INFO_SIZE = 40;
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
  base::ByteReader reader(bmp_file);
  auto field16 = [&](size_t at) -> std::optional<uint16_t> {
    return reader.Seek(at) ? reader.ReadU16LE() : std::nullopt;
  };
  auto field32 = [&](size_t at) -> std::optional<uint32_t> {
    return reader.Seek(at) ? reader.ReadU32LE() : std::nullopt;
  };
  if (bmp_file.size() < 2 || bmp_file[0] != 'B' || bmp_file[1] != 'M') return std::nullopt;
  // The whole fields are checked: a bit count of 0x104 or a compression of
  // 0x10000 is no 4-bit uncompressed file either.
  if (field16(PLANES_AT) != 1 || field16(BITS_AT) != 4 || field32(COMPRESSION_AT) != 0) return std::nullopt;
  // Height 16 (not -16): only bottom-up files.
  if (field32(WIDTH_AT) != 16 || field32(HEIGHT_AT) != 16) return std::nullopt;

  // The palette follows the info header, whatever its size (40, 108 or 124
  // bytes), so that files with the newer headers get their own colours.
  auto info_size = field32(INFO_SIZE_AT);
  if (!info_size || *info_size < MIN_INFO_SIZE) return std::nullopt;
  Icon icon;
  if (!reader.Seek(FILE_HEADER_SIZE) || !reader.Skip(*info_size)) return std::nullopt;
  for (auto& colour : icon.palette) {
    auto entry = reader.ReadBytes(4); // blue, green, red, reserved
    if (!entry) return std::nullopt;
    colour = PaletteColour((*entry)[2], (*entry)[1], (*entry)[0]);
  }

  auto pixel_offset = field32(PIXEL_OFFSET_AT);
  if (!pixel_offset || !reader.Seek(*pixel_offset)) return std::nullopt;
  auto pixels = reader.ReadBytes(ROWS * ROW_BYTES); // bottom row first
  if (!pixels) return std::nullopt;
  for (size_t row = 0; row < ROWS; ++row) {
    for (size_t k = 0; k < ROW_BYTES; ++k) {
      icon.bitmap[row * ROW_BYTES + k] = SwapNibbles((*pixels)[(ROWS - 1 - row) * ROW_BYTES + k]);
    }
  }
  return icon;
}

} // namespace cheatsmith
