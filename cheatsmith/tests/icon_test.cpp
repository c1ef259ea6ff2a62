#include "cheatsmith/core/icon.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_io.h"
#include "base/tests/bmp_writer.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;

using base::test::BmpFields;

// A 16 x 16 4-bit BMP file (base/tests/bmp_writer.h) with 16 palette
// entries (entry k: blue 8k, green 16k, red 24k, except entry 1 white, 2
// red, 3 blue), then 16 rows of 8 bytes, bottom row first; byte j of stored
// row s is (s << 4) | (j & 15) with the left pixel in the high nibble.
Bytes MakeBmp(const BmpFields& f) {
  std::vector<uint32_t> palette;
  for (uint32_t k = 0; k < 16; ++k)
    palette.push_back(((24 * k) & 0xFF) << 16 | ((16 * k) & 0xFF) << 8 | (8 * k));
  palette[1] = 0xFFFFFF;
  palette[2] = 0xFF0000;
  palette[3] = 0x0000FF;
  Bytes pixels;
  for (uint8_t s = 0; s < 16; ++s) {
    for (uint8_t j = 0; j < 8; ++j) pixels.push_back(static_cast<uint8_t>((s << 4) | j));
  }
  return base::test::MakeBmpFile(f, palette, pixels);
}

TEST(Icon, LoadsA16By16FourBitBmp) {
  for (uint32_t info_size : {40u, 108u, 124u}) {
    BmpFields fields;
    fields.info_size = info_size;
    const auto icon = LoadIcon(MakeBmp(fields));
    ASSERT_TRUE(icon) << info_size;
    EXPECT_EQ(icon->palette[0], 0x0000) << info_size;
    EXPECT_EQ(icon->palette[1], 0x7FFF) << info_size; // white
    EXPECT_EQ(icon->palette[2], 0x001F) << info_size; // red
    EXPECT_EQ(icon->palette[3], 0x7C00) << info_size; // blue
    // entry 5: blue 40, green 80, red 120
    EXPECT_EQ(icon->palette[5], PaletteColour(120, 80, 40)) << info_size;
    EXPECT_EQ(icon->palette[5], (120 >> 3) | ((80 >> 3) << 5) | ((40 >> 3) << 10)) << info_size;
    // Output row 0 is the last stored row (15); nibbles swapped.
    EXPECT_EQ(icon->bitmap[0], 0x0F) << info_size;
    EXPECT_EQ(icon->bitmap[7], 0x7F) << info_size;
    EXPECT_EQ(icon->bitmap[15 * 8 + 3], 0x30) << info_size;
  }
}

// A file whose colours-used field names 3 colours: the bytes after them
// are no colours, so entries 3 to 15 stay black.
TEST(Icon, ColoursPastTheFilesPaletteAreBlack) {
  BmpFields fields;
  fields.colours_used = 3;
  const auto icon = LoadIcon(MakeBmp(fields));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->palette[1], 0x7FFF);
  EXPECT_EQ(icon->palette[2], 0x001F);
  for (size_t k = 3; k < 16; ++k) EXPECT_EQ(icon->palette[k], 0) << k;
}

TEST(Icon, RefusesOtherFiles) {
  auto with = [](auto change) {
    BmpFields fields;
    change(fields);
    return MakeBmp(fields);
  };
  const Bytes good = MakeBmp({});
  Bytes not_bm = good;
  not_bm[0] = 'X';
  Bytes pixels_past_end = good;
  base::StoreU32LE(&pixels_past_end[10], static_cast<uint32_t>(good.size() - 127));
  Bytes huge_offset = good;
  base::StoreU32LE(&huge_offset[10], 0xFFFFFFF0u);
  Bytes too_large = good;
  too_large.resize(MAX_ICON_FILE_SIZE + 1);
  struct Row {
    const char* name;
    Bytes file;
  } rows[] = {
      {"8 bits per pixel", with([](BmpFields& f) { f.bits = 8; })},
      {"bit count 0x104", with([](BmpFields& f) { f.bits = 0x104; })},
      {"32 x 32", with([](BmpFields& f) { f.width = f.height = 32; })},
      {"16 x 32", with([](BmpFields& f) { f.height = 32; })},
      {"top-down", with([](BmpFields& f) { f.height = -16; })},
      {"compressed", with([](BmpFields& f) { f.compression = 2; })},
      {"compression 0x10000", with([](BmpFields& f) { f.compression = 0x10000; })},
      {"two planes", with([](BmpFields& f) { f.planes = 2; })},
      {"info header shorter than 40", with([](BmpFields& f) { f.info_size = 36; })},
      {"not BM", not_bm},
      {"pixel rows past the end", pixels_past_end},
      {"pixel offset past the end", huge_offset},
      {"larger than any icon file", too_large},
  };
  for (const auto& row : rows) EXPECT_FALSE(LoadIcon(row.file)) << row.name;
  // Every cut of the good file is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(LoadIcon(std::span(good).first(size))) << size;
  }
}

TEST(Icon, DefaultIcon) {
  const Icon& icon = DefaultIcon();
  EXPECT_EQ(icon.palette[0], 0x281F);
  EXPECT_EQ(icon.palette[7], 0x7FFF);
  EXPECT_EQ(icon.palette[11], 0x03E0);
  EXPECT_EQ(icon.palette[15], 0x0000);
  // Row 0 "11111033B3311111": left pixel in the low nibble.
  const uint8_t row0[8] = {0x11, 0x11, 0x01, 0x33, 0x3B, 0x13, 0x11, 0x11};
  EXPECT_TRUE(std::equal(row0, row0 + 8, icon.bitmap.begin()));
  // Row 15 "1111111241111111".
  const uint8_t row15[8] = {0x11, 0x11, 0x11, 0x21, 0x14, 0x11, 0x11, 0x11};
  EXPECT_TRUE(std::equal(row15, row15 + 8, icon.bitmap.begin() + 120));
}

} // namespace
} // namespace cheatsmith
