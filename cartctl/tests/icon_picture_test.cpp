#include "cartctl/core/icon_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "cardvault/core/icon.h"
#include "framegrab/core/bmp_file.h"
#include "framegrab/core/png_file.h"

namespace cartctl {
namespace {

// A save header with `frames` icon frames: palette colour 1 pure red, 2 pure
// blue (15-bit, red in the low bits), the rest black; the top row of each
// frame starts with a red pixel then a blue one (low nibble first), the
// rest colour 0.
std::vector<uint8_t> SaveHeader(uint32_t frames) {
  std::vector<uint8_t> header(0x80 + 128 * frames, 0);
  header[0x60 + 2] = 0x1F;     // colour 1: red 31
  header[0x60 + 4 + 1] = 0x7C; // colour 2: blue 31
  for (uint32_t k = 0; k < frames; ++k) header[0x80 + 128 * k] = 0x21;
  return header;
}

TEST(IconPicture, TheIconBmpsColoursPixelForPixel) {
  for (const uint32_t frames : {1u, 3u}) {
    const auto bmp = cardvault::MakeIconBmp(SaveHeader(frames), frames);
    const auto picture = IconPicture(bmp);
    ASSERT_TRUE(picture.Ok()) << frames << ": " << picture.Failure().Message();
    EXPECT_EQ(picture->width, 16u) << frames;
    EXPECT_EQ(picture->height, 16u * frames) << frames;
    const std::vector<uint8_t> rgb = framegrab::PictureRgbRows(*picture);
    for (uint32_t k = 0; k < frames; ++k) {
      // Every frame holds the same pixels: each 16-row band starts alike.
      const uint8_t* top = rgb.data() + size_t{16 * k} * 16 * 3;
      EXPECT_EQ(std::vector<uint8_t>(top, top + 9), (std::vector<uint8_t>{248, 0, 0, 0, 0, 248, 0, 0, 0}))
          << frames << " frames, frame " << k;
      EXPECT_EQ(top[16 * 3], 0) << "the frame's second row is black";
    }
  }
}

TEST(IconPicture, OtherPicturesAreRefused) {
  auto cut = cardvault::MakeIconBmp(SaveHeader(1), 1);
  cut.pop_back();
  framegrab::Picture wide;
  wide.width = 4;
  wide.height = 2;
  wide.bit_count = 24;
  wide.pixels.assign(wide.ImageSize(), 0);
  struct Row {
    const char* name;
    std::vector<uint8_t> bmp;
  };
  const Row rows[] = {{"cut short", cut}, {"24-bit", framegrab::BmpFileBytes(wide)}, {"empty", {}}};
  for (const Row& row : rows) {
    const auto picture = IconPicture(row.bmp);
    EXPECT_FALSE(picture.Ok()) << row.name;
    if (!picture) {
      EXPECT_EQ(picture.Failure().Code(), base::ErrorCode::BadFormat) << row.name;
    }
  }
}

} // namespace
} // namespace cartctl
