/*
 * Builds small bitmaps in memory and checks what DibToImage, ParseDibHeader and DibView make of
 * them. Info supplies the header and palette; the table rows pair it with pixel bytes and the
 * expected colours, or with a byte count for input that must be refused. The last test paints a
 * view and reads single pixels back from a grab of it.
 */
#include "platform/dib.h"

#include <QPainter>
#include <gtest/gtest.h>

#include "base/bmp.h"
#include "base/tests/bmp_writer.h"
#include "test_app.h"

namespace {

// An info header and palette (base/tests/bmp_writer.h without the file
// header); the colours-used field counts the palette.
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bits, std::vector<uint32_t> palette = {},
                          uint32_t compression = 0) {
  const base::test::BmpFields fields{.width = width,
                                     .height = height,
                                     .bits = bits,
                                     .compression = compression,
                                     .colours_used = static_cast<uint32_t>(palette.size())};
  // With no pixels passed, cutting off the file header leaves just the info header and the
  // palette.
  const std::vector<uint8_t> file = base::test::MakeBmpFile(fields, palette, {});
  return std::vector<uint8_t>(file.begin() + base::BMP_FILE_HEADER_SIZE, file.end());
}

// One bitmap and the two pixel rows it must give. The length of top_row is also the expected
// width, and the height is two throughout.
struct Row {
  const char* name;
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
  std::vector<QRgb> top_row;    // expected, left to right
  std::vector<QRgb> bottom_row; // expected
};

TEST(Dib, ConvertsEachDepthBottomUp) {
  const uint32_t black = 0x000000, white = 0xFFFFFF, navy = 0x00007F, red = 0xFF0000;
  // Leftmost pixels sit in the highest bits: 0x80 gives indices 1, 0 and 0x12 gives 1, 2. In
  // 24-bit rows the bytes run blue, green, red, so 01 02 03 is expected as qRgb(3, 2, 1), and the
  // fourth byte is padding. A negative height makes the first stored row the top one.
  const Row rows[] = {
      // 2 x 2, rows padded to 4 bytes; the first stored row is the bottom.
      {"1-bit",
       Info(2, 2, 1, {black, white}),
       {0x80, 0, 0, 0, 0x40, 0, 0, 0},
       {qRgb(0, 0, 0), qRgb(255, 255, 255)},
       {qRgb(255, 255, 255), qRgb(0, 0, 0)}},
      {"4-bit",
       Info(2, 2, 4, {black, navy, red}),
       {0x12, 0, 0, 0, 0x20, 0, 0, 0},
       {qRgb(255, 0, 0), qRgb(0, 0, 0)},
       {qRgb(0, 0, 127), qRgb(255, 0, 0)}},
      {"8-bit, index past the palette is black",
       Info(2, 2, 8, {white}),
       {0, 9, 0, 0, 9, 0, 0, 0},
       {qRgb(0, 0, 0), qRgb(255, 255, 255)},
       {qRgb(255, 255, 255), qRgb(0, 0, 0)}},
      // 5-5-5: 0x7C00 red, 0x001F blue, 0x03E0 green, 0x8000 top bit ignored.
      {"16-bit",
       Info(2, 2, 16),
       {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x80},
       {qRgb(0, 255, 0), qRgb(0, 0, 0)},
       {qRgb(255, 0, 0), qRgb(0, 0, 255)}},
      {"24-bit",
       Info(1, 2, 24),
       {0x01, 0x02, 0x03, 0, 0x10, 0x20, 0x30, 0},
       {qRgb(0x30, 0x20, 0x10)},
       {qRgb(3, 2, 1)}},
      {"top-down",
       Info(1, -2, 24),
       {0x01, 0x02, 0x03, 0, 0x10, 0x20, 0x30, 0},
       {qRgb(3, 2, 1)},
       {qRgb(0x30, 0x20, 0x10)}},
  };
  for (const Row& row : rows) {
    const std::optional<QImage> image = platform::DibToImage(row.info, row.bits);
    ASSERT_TRUE(image) << row.name;
    ASSERT_EQ(image->width(), static_cast<int>(row.top_row.size())) << row.name;
    ASSERT_EQ(image->height(), 2) << row.name;
    for (size_t x = 0; x < row.top_row.size(); ++x) {
      // qRgb sets the alpha byte to 0xFF; the mask leaves alpha out of the comparison, so only the
      // colour counts.
      EXPECT_EQ(image->pixel(int(x), 0) & 0xFFFFFF, row.top_row[x] & 0xFFFFFF) << row.name << " top " << x;
      EXPECT_EQ(image->pixel(int(x), 1) & 0xFFFFFF, row.bottom_row[x] & 0xFFFFFF)
          << row.name << " bottom " << x;
    }
  }
}

TEST(Dib, RejectsBadHeadersAndShortPixels) {
  struct Bad {
    const char* name;
    std::vector<uint8_t> info;
    size_t bits;
  };
  std::vector<uint8_t> short_header = Info(2, 2, 24);
  // One byte less than the 40 of an info header.
  short_header.resize(39);
  std::vector<uint8_t> short_palette = Info(2, 2, 4, {0, 0, 0});
  // Three colours take 12 bytes; with 11 left only two are whole, which is the count the message
  // below must give.
  short_palette.resize(short_palette.size() - 1);
  // The number is the size of the pixel data. For 2 x 2 at 24 bits a row is 6 bytes padded to 8,
  // so 16 are needed and the last case is one short.
  const Bad bads[] = {
      {"short header", short_header, 16},       {"short palette", short_palette, 8},
      {"compressed", Info(2, 2, 8, {0}, 1), 8}, {"32-bit", Info(2, 2, 32), 16},
      {"zero width", Info(0, 2, 24), 16},       {"zero height", Info(2, 0, 24), 16},
      {"huge", Info(100000, 2, 24), 16},        {"pixels cut short", Info(2, 2, 24), 15},
  };
  for (const Bad& bad : bads) {
    const std::vector<uint8_t> bits(bad.bits, 0);
    EXPECT_FALSE(platform::DibToImage(bad.info, bits)) << bad.name;
  }
  const base::Result<platform::DibFormat> refused = platform::ParseDibHeader(short_palette);
  // Stops here on an unexpected success, since the lines below read the failure.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Failure().Code(), base::ErrorCode::Truncated);
  EXPECT_EQ(refused.Failure().Message(), "palette has 2 of 3 colours");
}

TEST(DibView, DrawsUnscaledOrScaled) {
  platform_test::TestApp();
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // One red corner among blue pixels shows both where the picture lies and how far it is
  // stretched.
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  platform::DibView view;
  view.resize(20, 20);
  // The view fills itself with the white set below, so a pixel the picture does not cover can be
  // told from its red and blue.
  view.setAutoFillBackground(true);
  QPalette palette = view.palette();
  palette.setColor(QPalette::Window, Qt::white);
  view.setPalette(palette);
  view.SetPicture(picture);
  QImage shown = view.grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::white)) << "unscaled: nothing beyond the picture";
  view.SetScaled(true);
  shown = view.grab().toImage();
  // Scaled to 20 x 20, each picture pixel covers a 10 x 10 block: (9, 9) is the last pixel of the
  // red one and (15, 15) lies inside the blue one diagonally opposite.
  EXPECT_EQ(shown.pixelColor(9, 9), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(15, 15), QColor(Qt::blue));
}

} // namespace
