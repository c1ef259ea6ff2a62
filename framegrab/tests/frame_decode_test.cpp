// Decoding at every view depth against pixels worked out by hand from the
// words' layout (frame_decode.h), and the rectangles and palettes refused.

#include "framegrab/core/frame_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace framegrab {
namespace {

// A frame buffer with a few words set at `x`, `y` (one row).
FrameBuffer With(uint32_t x, uint32_t y, std::vector<uint16_t> words) {
  FrameBuffer frame;
  for (size_t i = 0; i < words.size(); ++i) frame.At(x + static_cast<uint32_t>(i), y) = words[i];
  return frame;
}

// 5-bit components as 8 bits: c * 255 / 31 rounded.
constexpr uint32_t C0 = 0x00, C1 = 0x08, C16 = 0x84, C31 = 0xFF;
constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

TEST(FrameDecode, EveryDepthShowsTheWordsAsTheirLayoutSays) {
  // Palette at 0,1: entry 0 black 0x0000, 1 red 31, 2 green 31, 3 blue 31
  // with the semi-transparency bit, 4 red 1 green 16 blue 0.
  FrameBuffer frame = With(0, 1, {0x0000, 0x001F, 0x03E0, 0xFC00, 0x0201});
  // Picture words at 8,0.
  frame.At(8, 0) = 0x3210; // 4-bit: 0, 1, 2, 3; 8-bit: 0x10, 0x32
  frame.At(9, 0) = 0x0104; // 8-bit: 4, 1
  struct Row {
    const char* name;
    FrameRect rect;
    ViewDepth depth;
    bool zero_transparent;
    std::vector<uint32_t> expected;
  };
  const uint32_t black = Argb(0, 0, 0), red = Argb(C31, 0, 0), green = Argb(0, C31, 0),
                 blue = Argb(0, 0, C31);
  const uint32_t mixed = Argb(C1, C16, C0);
  FrameBuffer frame8 = frame;
  frame8.At(0x10, 1) = 0x001F; // entry 0x10 red
  frame8.At(0x32, 1) = 0x03E0; // entry 0x32 green
  const Row rows[] = {
      {"4-bit, low nibble first", {8, 0, 1, 1}, ViewDepth::Bits4, false, {black, red, green, blue}},
      {"4-bit, 0 transparent", {8, 0, 1, 1}, ViewDepth::Bits4, true, {0, red, green, blue}},
      {"8-bit, low byte first", {9, 0, 1, 1}, ViewDepth::Bits8, false, {mixed, red}},
      {"15-bit, red in bits 0-4", {1, 1, 4, 1}, ViewDepth::Bits15, false, {red, green, blue, mixed}},
      {"15-bit, 0 transparent", {0, 1, 2, 1}, ViewDepth::Bits15, true, {0, red}},
  };
  for (const Row& row : rows) {
    DecodeOptions options;
    options.depth = row.depth;
    options.clut_x = 0;
    options.clut_y = 1;
    options.zero_transparent = row.zero_transparent;
    DecodedImage image;
    ASSERT_TRUE(DecodeRect(frame, row.rect, options, image).Ok()) << row.name;
    EXPECT_EQ(image.width, row.expected.size()) << row.name;
    EXPECT_EQ(image.height, 1u) << row.name;
    EXPECT_EQ(image.pixels, row.expected) << row.name;
  }
  // 8-bit indices 0x10 and 0x32 reach past the first entries.
  frame8.At(10, 0) = 0x3210;
  DecodeOptions options8;
  options8.depth = ViewDepth::Bits8;
  options8.clut_y = 1;
  DecodedImage image8;
  ASSERT_TRUE(DecodeRect(frame8, {10, 0, 1, 1}, options8, image8).Ok());
  EXPECT_EQ(image8.pixels, (std::vector<uint32_t>{red, green}));
}

TEST(FrameDecode, TwentyFourBitsRunAcrossTheWords) {
  // Bytes 01 02 03 | 04 05 06 | 07 08 09 in words 0x0201 0x0403 0x0605
  // 0x0807, then 0x??09: five words give 3 pixels (5 x 2 / 3 = 3).
  const FrameBuffer frame = With(0, 0, {0x0201, 0x0403, 0x0605, 0x0807, 0xAA09});
  DecodeOptions options;
  options.depth = ViewDepth::Bits24;
  DecodedImage image;
  ASSERT_TRUE(DecodeRect(frame, {0, 0, 5, 1}, options, image).Ok());
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{Argb(1, 2, 3), Argb(4, 5, 6), Argb(7, 8, 9)}));
  // Whole lines: 1024 words give 682 pixels.
  ASSERT_TRUE(DecodeRect(frame, WHOLE_FRAME_BUFFER, options, image).Ok());
  EXPECT_EQ(image.width, 682u);
  EXPECT_EQ(image.pixels[1], Argb(4, 5, 6));
}

TEST(FrameDecode, SemiTransparentEntriesShowOnACheckerboard) {
  // Four pixels of 0x8000 (black, bit 15): the 2 x 2 squares alternate
  // half of 0xC0 and half of 0x40 grey; a pixel without the bit stays.
  FrameBuffer frame;
  for (uint32_t x = 0; x < 4; ++x) frame.At(x, 0) = 0x8000;
  frame.At(4, 0) = 0x001F;
  DecodeOptions options;
  options.mark_semi_transparent = true;
  DecodedImage image;
  ASSERT_TRUE(DecodeRect(frame, {0, 0, 5, 1}, options, image).Ok());
  const uint32_t light = Argb(0x60, 0x60, 0x60), dark = Argb(0x20, 0x20, 0x20);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{light, light, dark, dark, Argb(C31, 0, 0)}));
  // Through a palette: entry 1 carries the bit.
  frame.At(0, 2) = 0x0000;
  frame.At(1, 2) = 0x801F;
  frame.At(8, 3) = 0x1111; // four pixels of entry 1
  options.depth = ViewDepth::Bits4;
  options.clut_x = 0;
  options.clut_y = 2;
  ASSERT_TRUE(DecodeRect(frame, {8, 3, 1, 1}, options, image).Ok());
  const uint32_t red_light = Argb((0xFF + 0xC0) / 2, 0x60, 0x60),
                 red_dark = Argb((0xFF + 0x40) / 2, 0x20, 0x20);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{red_light, red_light, red_dark, red_dark}));
}

TEST(FrameDecode, RectanglesAndPalettesOutsideAreRefused) {
  const FrameBuffer frame;
  struct Row {
    const char* name;
    FrameRect rect;
    ViewDepth depth;
    uint32_t clut_x, clut_y;
    const char* message;
  };
  const Row rows[] = {
      {"empty", {0, 0, 0, 1}, ViewDepth::Bits15, 0, 0, "not inside"},
      {"past the right edge", {1000, 0, 25, 1}, ViewDepth::Bits15, 0, 0, "not inside"},
      {"past the bottom", {0, 500, 1, 13}, ViewDepth::Bits15, 0, 0, "not inside"},
      {"24-bit, one word", {0, 0, 1, 1}, ViewDepth::Bits24, 0, 0, "no whole 24-bit pixel"},
      {"16 entries past the right edge", {0, 0, 1, 1}, ViewDepth::Bits4, 1009, 0, "palette of 16 entries"},
      {"256 entries past the right edge", {0, 0, 1, 1}, ViewDepth::Bits8, 769, 0, "palette of 256 entries"},
      {"palette below the frame buffer", {0, 0, 1, 1}, ViewDepth::Bits4, 0, 512, "palette of 16 entries"},
  };
  for (const Row& row : rows) {
    DecodeOptions options;
    options.depth = row.depth;
    options.clut_x = row.clut_x;
    options.clut_y = row.clut_y;
    DecodedImage image;
    image.width = 7;
    const auto status = DecodeRect(frame, row.rect, options, image);
    ASSERT_FALSE(status.Ok()) << row.name;
    EXPECT_EQ(status.Failure().Code(), base::ErrorCode::BadValue) << row.name;
    EXPECT_NE(status.Failure().Message().find(row.message), std::string::npos)
        << row.name << ": " << status.Failure().Message();
    EXPECT_EQ(image.width, 7u) << row.name;
  }
  // The last 16 entries of a line are still a palette.
  DecodeOptions options;
  options.depth = ViewDepth::Bits4;
  options.clut_x = 1008;
  DecodedImage image;
  EXPECT_TRUE(DecodeRect(frame, {0, 0, 1, 1}, options, image).Ok());
}

TEST(FrameDecode, PictureWidthsFollowTheDepth) {
  EXPECT_EQ(PictureWidth(64, ViewDepth::Bits4), 256u);
  EXPECT_EQ(PictureWidth(64, ViewDepth::Bits8), 128u);
  EXPECT_EQ(PictureWidth(64, ViewDepth::Bits15), 64u);
  EXPECT_EQ(PictureWidth(960, ViewDepth::Bits24), 640u);
  EXPECT_EQ(ViewDepthFromBits(16), ViewDepth::Bits15);
  EXPECT_FALSE(ViewDepthFromBits(12).has_value());
}

TEST(FrameBufferDump, OnlyTheExactSizeIsAFrameBuffer) {
  std::vector<uint8_t> bytes(FRAME_BUFFER_DUMP_BYTES, 0);
  bytes[2] = 0x34; // word 1 of line 0
  bytes[3] = 0x12;
  bytes[2048] = 0x01; // word 0 of line 1
  auto frame = FrameBufferFromDump(bytes);
  ASSERT_TRUE(frame.Ok());
  EXPECT_EQ(frame->At(1, 0), 0x1234);
  EXPECT_EQ(frame->At(0, 1), 0x0001);
  EXPECT_EQ(DumpBytes(*frame), bytes);
  bytes.pop_back();
  const auto short_dump = FrameBufferFromDump(bytes);
  ASSERT_FALSE(short_dump.Ok());
  EXPECT_EQ(short_dump.Failure().Code(), base::ErrorCode::BadFormat);
  EXPECT_EQ(short_dump.Failure().Message(), "frame buffer dump: expected 1048576 bytes, found 1048575");
}

} // namespace
} // namespace framegrab
