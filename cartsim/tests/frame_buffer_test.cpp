// Pictures into the frame buffer: BMP and PPM decoding, 15-bit and 24-bit
// placement, and refusal of damaged files.

#include <vector>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "cartsim/frame_buffer.h"

namespace {

using cartsim::FrameDepth;

// A 3 x 2 BMP, 24 bits per pixel, rows bottom-up and padded to 4 bytes
// (9 bytes of pixels + 3 of padding per row). Top row: red, green, blue;
// bottom row: white, black, grey 0x80.
std::vector<uint8_t> SmallBmp(bool top_down) {
  std::vector<uint8_t> f(54 + 2 * 12);
  f[0] = 'B';
  f[1] = 'M';
  base::StoreU32LE(&f[2], static_cast<uint32_t>(f.size()));
  base::StoreU32LE(&f[10], 54);
  base::StoreU32LE(&f[14], 40);
  base::StoreU32LE(&f[18], 3);
  base::StoreU32LE(&f[22], top_down ? static_cast<uint32_t>(-2) : 2u);
  base::StoreU16LE(&f[26], 1);
  base::StoreU16LE(&f[28], 24);
  const uint8_t top[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0}; // blue, green, red bytes per pixel
  const uint8_t bottom[9] = {255, 255, 255, 0, 0, 0, 0x80, 0x80, 0x80};
  std::copy_n(top_down ? top : bottom, 9, &f[54]);
  std::copy_n(top_down ? bottom : top, 9, &f[66]);
  return f;
}

const std::vector<uint8_t> EXPECTED_RGB = {255, 0,   0,   0, 255, 0, 0,    0,    255,
                                           255, 255, 255, 0, 0,   0, 0x80, 0x80, 0x80};

std::vector<uint8_t> Bytes(const char* text, std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> v(text, text + std::char_traits<char>::length(text));
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST(FrameBuffer, DecodesPicturesAndRefusesDamage) {
  std::vector<uint8_t> truncated_bmp = SmallBmp(false);
  truncated_bmp.resize(truncated_bmp.size() - 1);
  std::vector<uint8_t> bmp16 = SmallBmp(false);
  base::StoreU16LE(&bmp16[28], 16);
  std::vector<uint8_t> header_only = SmallBmp(false);
  header_only.resize(20);
  std::vector<uint8_t> huge_bmp = SmallBmp(false);
  base::StoreU32LE(&huge_bmp[18], 0x7FFFFFFF);

  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    bool ok;
  };
  const Row ROWS[] = {
      {"BMP bottom-up", SmallBmp(false), true},
      {"BMP top-down", SmallBmp(true), true},
      {"PPM with comment", Bytes("P6\n# made by hand\n3 2\n255\n", EXPECTED_RGB), true},
      {"BMP cut short", truncated_bmp, false},
      {"BMP 16 bits", bmp16, false},
      {"BMP huge width", huge_bmp, false},
      {"BMP header only", header_only, false},
      {"PPM cut short", Bytes("P6 3 2 255\n", std::vector<uint8_t>(17)), false},
      {"PPM 16-bit", Bytes("P6 3 2 65535\n", std::vector<uint8_t>(36)), false},
      {"PPM no size", Bytes("P6\n"), false},
      {"PNG", Bytes("\x89PNG\r\n"), false},
      {"empty", {}, false},
  };
  for (const Row& row : ROWS) {
    const auto picture = cartsim::DecodePicture(row.file);
    ASSERT_EQ(picture.Ok(), row.ok) << row.name << ": " << (picture ? "" : picture.Failure().Message());
    if (!picture) {
      EXPECT_FALSE(picture.Failure().Message().empty()) << row.name;
      continue;
    }
    EXPECT_EQ(picture->width, 3) << row.name;
    EXPECT_EQ(picture->height, 2) << row.name;
    EXPECT_EQ(picture->rgb, EXPECTED_RGB) << row.name;
  }
}

TEST(FrameBuffer, PlacesPicturesIn15And24Bits) {
  const cartsim::Picture picture{3, 2, EXPECTED_RGB};

  const cartsim::FrameBuffer f15 = cartsim::FrameFromPicture(picture, FrameDepth::Bits15);
  EXPECT_EQ(f15.width, 3);
  EXPECT_EQ(f15.height, 2);
  EXPECT_EQ(f15.depth, FrameDepth::Bits15);
  constexpr uint16_t WORDS[2][3] = {{0x001F, 0x03E0, 0x7C00}, {0x7FFF, 0x0000, 0x4210}};
  for (int line = 0; line < 2; ++line)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(f15.At(x, line), WORDS[line][x]) << x << "," << line;
  EXPECT_EQ(f15.At(3, 0), 0);

  // 24 bits: 3 pixels are 9 bytes, packed low byte first into 4.5 words.
  const cartsim::FrameBuffer f24 = cartsim::FrameFromPicture(picture, FrameDepth::Bits24);
  EXPECT_EQ(f24.depth, FrameDepth::Bits24);
  constexpr uint16_t TOP[5] = {0x00FF, 0x0000, 0x00FF, 0x0000, 0x00FF};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f24.At(i, 0), TOP[i]) << i;

  // Wider than a 24-bit line holds, taller than the frame buffer: cut off.
  const cartsim::Picture big{700, 600, std::vector<uint8_t>(700 * 600 * 3, 0x10)};
  const cartsim::FrameBuffer cut = cartsim::FrameFromPicture(big, FrameDepth::Bits24);
  EXPECT_EQ(cut.width, 682);
  EXPECT_EQ(cut.height, 512);
  EXPECT_EQ(cut.At(1022, 511), 0x1010);
  EXPECT_EQ(cartsim::FrameFromPicture(big, FrameDepth::Bits15).width, 700);
}

TEST(FrameBuffer, TestPatternIsFramedAndMarked) {
  const cartsim::Picture p = cartsim::TestPattern();
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 240);
  ASSERT_EQ(p.rgb.size(), 320u * 240 * 3);
  auto px = [&](int x, int y) {
    return std::vector<uint8_t>(&p.rgb[(y * 320 + x) * 3], &p.rgb[(y * 320 + x) * 3 + 3]);
  };
  EXPECT_EQ(px(0, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(px(319, 239), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(px(4, 4), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_NE(px(50, 50), px(300, 50)); // bars differ
}

} // namespace
