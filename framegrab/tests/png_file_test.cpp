#include "framegrab/core/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace framegrab {
namespace {

// A 2 x 2 picture as a BMP holds it: bottom row first, rows padded to 4 bytes.
Picture TwoByTwo(uint16_t bit_count, std::vector<uint8_t> pixels) {
  Picture p;
  p.width = 2;
  p.height = 2;
  p.bit_count = bit_count;
  p.pixels = std::move(pixels);
  return p;
}

TEST(PngFile, RowsComeTopFirstAsRgb) {
  // 15-bit: bottom row white (0x7FFF) and pure red (0x7C00); top row pure
  // green (0x03E0) and blue 16 (0x0010).
  const Picture p15 = TwoByTwo(16, {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00});
  EXPECT_EQ(PictureRgbRows(p15), (std::vector<uint8_t>{0, 255, 0, 0, 0, 132, 255, 255, 255, 255, 0, 0}));
  // 24-bit, blue green red, each row padded to 8 bytes.
  const Picture p24 = TwoByTwo(24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  EXPECT_EQ(PictureRgbRows(p24), (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(PngFile, FileStartsWithTheSignatureAndShortPixelsAreRefused) {
  const auto file = PngFileBytes(TwoByTwo(16, std::vector<uint8_t>(8, 0)));
  ASSERT_TRUE(file.Ok());
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file->begin()));
  const auto short_pixels = PngFileBytes(TwoByTwo(16, std::vector<uint8_t>(7, 0)));
  ASSERT_FALSE(short_pixels.Ok());
  EXPECT_EQ(short_pixels.Failure().Code(), base::ErrorCode::BadValue);
  EXPECT_TRUE(HasPngExtension("a.PnG"));
  EXPECT_FALSE(HasPngExtension("png"));
}

TEST(PngFile, AFailedWriteLeavesNothing) {
  const auto status = WritePngFile("/nonexistent-folder/x.png", TwoByTwo(16, std::vector<uint8_t>(8, 0)));
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Failure().Code(), base::ErrorCode::Io);
  EXPECT_NE(status.Failure().Message().find("/nonexistent-folder/x.png"), std::string::npos);
}

} // namespace
} // namespace framegrab
