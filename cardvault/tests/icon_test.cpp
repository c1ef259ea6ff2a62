#include "cardvault/core/icon.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_io.h"
#include "cardvault/core/save_header.h"

namespace cardvault {
namespace {

TEST(IconColour, PaletteEntriesBecomeBlueGreenRed) {
  struct Row {
    uint16_t colour;
    std::array<uint8_t, 4> entry;
  };
  constexpr Row rows[] = {
      {0x7FFF, {248, 248, 248, 0}}, // white
      {0x001F, {0, 0, 248, 0}},     // red
      {0x801F, {0, 0, 248, 0}},     // bit 15 changes nothing
      {0x03E0, {0, 248, 0, 0}},     // green
      {0x7C00, {248, 0, 0, 0}},     // blue
      {0x0421, {8, 8, 8, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(ColourTableEntry(row.colour), row.entry) << std::hex << row.colour;
}

TEST(IconRows, LastRowFirstWithNibblesSwapped) {
  std::array<uint8_t, 128> frame{};
  frame[0] = 0x21;          // row 0, left pixel 1, right pixel 2
  frame[15 * 8 + 7] = 0xA5; // row 15, last byte
  const auto rows = FrameToRows(frame);
  EXPECT_EQ(rows[15 * 8], 0x12); // row 0 ends up last
  EXPECT_EQ(rows[7], 0x5A);      // row 15 comes first
}

TEST(IconFrames, LowTwoBitsWithNoneCountingAsOne) {
  EXPECT_EQ(IconFrameCount(0x11), 1u);
  EXPECT_EQ(IconFrameCount(0x12), 2u);
  EXPECT_EQ(IconFrameCount(0x13), 3u);
  EXPECT_EQ(IconFrameCount(0x10), 1u);
  EXPECT_EQ(IconFrameCount(0x00), 1u);
}

// A save header with palette entry c = c * 0x0421 (greys) and frame k
// filled with the byte 0x10 * k + 1.
std::vector<uint8_t> Header() {
  std::vector<uint8_t> header(HEADER_ICON_FRAMES + 3 * ICON_FRAME_SIZE, 0);
  header[0] = 'S';
  header[1] = 'C';
  for (uint16_t c = 0; c < 16; ++c)
    base::StoreU16LE(&header[HEADER_PALETTE + 2 * c], static_cast<uint16_t>(c * 0x0421));
  for (size_t k = 0; k < 3; ++k)
    std::fill_n(header.begin() + HEADER_ICON_FRAMES + k * ICON_FRAME_SIZE, ICON_FRAME_SIZE,
                static_cast<uint8_t>(0x10 * k + 1));
  return header;
}

TEST(IconBmp, HeaderAndFramesStackedBottomUp) {
  const auto header = Header();
  struct Row {
    uint8_t flag;
    size_t size;
    uint32_t height;
  };
  constexpr Row rows[] = {{0x13, 502, 48}, {0x12, 374, 32}, {0x11, 246, 16}, {0x10, 246, 16}};
  for (const Row& row : rows) {
    const auto bmp = MakeIconBmp(header, IconFrameCount(row.flag));
    ASSERT_EQ(bmp.size(), row.size) << int(row.flag);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(base::LoadU32LE(&bmp[2]), row.size);
    EXPECT_EQ(base::LoadU32LE(&bmp[10]), 118u);
    EXPECT_EQ(base::LoadU32LE(&bmp[14]), 40u);
    EXPECT_EQ(base::LoadU32LE(&bmp[18]), 16u);
    EXPECT_EQ(base::LoadU32LE(&bmp[22]), row.height);
    EXPECT_EQ(base::LoadU16LE(&bmp[26]), 1u);
    EXPECT_EQ(base::LoadU16LE(&bmp[28]), 4u);
    EXPECT_EQ(base::LoadU32LE(&bmp[30]), 0u);
    EXPECT_EQ(base::LoadU32LE(&bmp[46]), 16u);
    // Colour 15 of the greys: 15 * 8 in each component.
    EXPECT_EQ(bmp[54 + 15 * 4], 120);
    EXPECT_EQ(bmp[54 + 15 * 4 + 2], 120);
    // Frame k's rows follow frame k - 1's: frame 0 at the bottom.
    for (uint32_t k = 0; k < row.height / 16; ++k)
      EXPECT_EQ(bmp[118 + 128 * k], static_cast<uint8_t>(((0x10 * k + 1) << 4 | (0x10 * k + 1) >> 4) & 0xFF));
  }
  EXPECT_TRUE(MakeIconBmp(std::span(header).first(0x80 + 127), 1).empty());
  EXPECT_TRUE(MakeIconBmp(header, 0).empty());
  EXPECT_TRUE(MakeIconBmp(header, 4).empty());
}

} // namespace
} // namespace cardvault
