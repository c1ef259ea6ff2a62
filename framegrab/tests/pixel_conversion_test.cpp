// Frame buffer pixels into bottom-up BMP rows: colour order, row order,
// padding, and areas that do not fit.

#include "framegrab/core/pixel_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_io.h"

namespace framegrab {
namespace {

// A received word holds red in bits 0-4, green in 5-9, blue in 10-14 and the mask in bit 15. Mixed
// row: 0x1234 has red 0x14, which moves up to 0x5000, green 0x11, which stays at 0x0220, and blue
// 4, which moves down to 0x0004; together 0x5224.
TEST(PixelConversion, Pixel15SwapsRedAndBlueAndDropsTheMaskBit) {
  struct Row {
    const char* name;
    uint16_t in;
    uint16_t out;
  };
  constexpr Row ROWS[] = {
      {"full red with mask", 0x801F, 0x7C00},   {"full blue", 0x7C00, 0x001F},
      {"full green with mask", 0x83E0, 0x03E0}, {"white with mask", 0xFFFF, 0x7FFF},
      {"black with mask", 0x8000, 0x0000},      {"mixed", 0x1234, 0x5224}, // red 0x14, green 0x11, blue 0x04
  };
  for (const Row& row : ROWS) EXPECT_EQ(ConvertPixel15(row.in), row.out) << row.name;
}

// Source rows are numbered from the top; the picture keeps them bottom-up.
TEST(PixelConversion, TopLineBecomesTheLastRow15) {
  const SnapArea area{0, 0, 2, 3, DEPTH_15};
  std::vector<uint8_t> received;
  base::ByteWriter w(received);
  for (uint16_t word : {0x001F, 0x7C00, 0x03E0, 0x0000, 0x0001, 0x0400}) w.WriteU16LE(word);
  Picture picture = InitialPicture();
  ASSERT_TRUE(ConvertPixels(received, area, picture));
  EXPECT_EQ(picture.width, 2u);
  EXPECT_EQ(picture.height, 3u);
  EXPECT_EQ(picture.bit_count, 16);
  EXPECT_EQ(picture.Stride(), 4u);
  EXPECT_EQ(picture.ImageSize(), 12u);
  const std::vector<uint8_t> expected = {0x00, 0x04, 0x01, 0x00,  // source line 2
                                         0xE0, 0x03, 0x00, 0x00,  // source line 1
                                         0x00, 0x7C, 0x1F, 0x00}; // source line 0
  EXPECT_EQ(std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.begin() + 12), expected);
}

TEST(PixelConversion, Pixels24BecomeBlueGreenRed) {
  const SnapArea area{0, 0, 4, 2, DEPTH_24};
  std::vector<uint8_t> received;
  for (uint8_t i = 0; i < 24; ++i) received.push_back(i);
  Picture picture = InitialPicture();
  ASSERT_TRUE(ConvertPixels(received, area, picture));
  EXPECT_EQ(picture.bit_count, 24);
  EXPECT_EQ(picture.Stride(), 12u);
  const std::vector<uint8_t> expected = {14, 13, 12, 17, 16, 15, 20, 19, 18, 23, 22, 21,
                                         2,  1,  0,  5,  4,  3,  8,  7,  6,  11, 10, 9};
  EXPECT_EQ(std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.begin() + 24), expected);
}

// Odd widths: rows padded with zeros to 4 bytes; an odd 24-bit row arrives
// with one spare byte, which is skipped.
TEST(PixelConversion, RowsArePaddedToFourBytes) {
  struct Row {
    const char* name;
    SnapArea area;
    // Received rows are rounded up to 2 bytes and picture rows to 4: three 24-bit pixels are 9
    // bytes, 10 as received and 12 in the picture.
    uint32_t in_stride;
    uint32_t out_stride;
  };
  constexpr Row ROWS[] = {
      {"15-bit W 1", {0, 0, 1, 2, DEPTH_15}, 2, 4},   {"15-bit W 3", {0, 0, 3, 2, DEPTH_15}, 6, 8},
      {"24-bit W 1", {0, 0, 1, 2, DEPTH_24}, 4, 4},   {"24-bit W 3", {0, 0, 3, 2, DEPTH_24}, 10, 12},
      {"24-bit W 5", {0, 0, 5, 2, DEPTH_24}, 16, 16},
  };
  for (const Row& row : ROWS) {
    EXPECT_EQ(ReceivedRowBytes(row.area), row.in_stride) << row.name;
    std::vector<uint8_t> received(size_t{row.in_stride} * 2, 0xAA);
    Picture picture = InitialPicture();
    // No 0xAA input converts to 0x55: 24-bit bytes stay 0xAA and the word 0xAAAA becomes 0x2AAA. A
    // 0x55 left behind is therefore a byte never written, and 0xAA in the padding would be the
    // spare byte copied along.
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0x55);
    ASSERT_TRUE(ConvertPixels(received, row.area, picture)) << row.name;
    ASSERT_EQ(picture.Stride(), row.out_stride) << row.name;
    const uint32_t used = row.area.width * BytesPerPixel(row.area);
    for (uint32_t r = 0; r < 2; ++r) {
      for (uint32_t i = 0; i < row.out_stride; ++i) {
        const uint8_t byte = picture.pixels[r * row.out_stride + i];
        if (i < used)
          EXPECT_NE(byte, 0x55) << row.name << " row " << r << " byte " << i;
        else
          EXPECT_EQ(byte, 0) << row.name << " padding of row " << r << " byte " << i;
      }
    }
  }
}

TEST(PixelConversion, AreasThatDoNotFitAreRefusedAndLeaveThePicture) {
  struct Row {
    const char* name;
    SnapArea area;
    size_t received;
    size_t picture;
  };
  // The short rows miss by one byte: 4 x 4 at 15 bits needs 32 received bytes and gets 31, and at
  // 24 bits it needs 48 picture bytes and has 47.
  const Row rows[] = {
      {"width 0", {0, 0, 0, 10, DEPTH_15}, 100, MAX_SNAP_BYTES},
      {"height 0", {0, 0, 10, 0, DEPTH_15}, 100, MAX_SNAP_BYTES},
      {"depth flag 2", {0, 0, 2, 2, 2}, 100, MAX_SNAP_BYTES},
      {"short data", {0, 0, 4, 4, DEPTH_15}, 31, MAX_SNAP_BYTES},
      {"short picture", {0, 0, 4, 4, DEPTH_24}, 48, 47},
      {"largest into a short picture", {0, 0, 1024, 512, DEPTH_24}, MAX_SNAP_BYTES, MAX_SNAP_BYTES - 1},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> received(row.received, 0xFF);
    // The checks below rely on a fresh Picture being 256 x 240 at 16 bits. With 0xFF as input, any
    // converted pixel would lower the count of zeros.
    Picture picture;
    picture.pixels.assign(row.picture, 0);
    const auto status = ConvertPixels(received, row.area, picture);
    ASSERT_FALSE(status) << row.name;
    EXPECT_EQ(picture.width, 256u) << row.name;
    EXPECT_EQ(picture.height, 240u) << row.name;
    EXPECT_EQ(picture.bit_count, 16) << row.name;
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0), static_cast<long>(row.picture))
        << row.name;
  }
}

// A row of 1024 x 3 = 3072 bytes needs no rounding on either side, so the received data and the
// picture are both 3072 x 512 = 1,572,864 bytes.
TEST(PixelConversion, LargestSnapFillsTheBuffers) {
  const SnapArea area{0, 0, 1024, 512, DEPTH_24};
  EXPECT_EQ(ReceivedBytes(area), MAX_SNAP_BYTES);
  std::vector<uint8_t> received(MAX_SNAP_BYTES, 7);
  Picture picture = InitialPicture();
  ASSERT_TRUE(ConvertPixels(received, area, picture));
  EXPECT_EQ(picture.ImageSize(), MAX_SNAP_BYTES);
  EXPECT_EQ(picture.pixels.size(), MAX_SNAP_BYTES);
}

} // namespace
} // namespace framegrab
