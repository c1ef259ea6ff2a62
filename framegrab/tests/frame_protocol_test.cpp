// The rectangle request and the display mode reply.

#include "framegrab/core/frame_protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace framegrab {
namespace {

// The eight bytes are four 16-bit numbers, high byte first: x, y, width, height. At 24 bits the
// width goes out in words of the frame buffer, three for two pixels: 640 gives 640 * 3 / 2 = 960 =
// 0x03C0, and 3 gives 4.5, sent as 5 so that the last pixel is whole. x, y and height are sent as
// they are at both depths.
TEST(FrameProtocol, RectangleRequestCountsUnitsBigEndian) {
  struct Row {
    const char* name;
    SnapArea area;
    std::array<uint8_t, 8> bytes;
  };
  constexpr Row ROWS[] = {
      {"320 x 240 15-bit", {0, 0, 320, 240, DEPTH_15}, {0, 0, 0, 0, 0x01, 0x40, 0, 0xF0}},
      {"640 x 480 24-bit", {0, 0, 640, 480, DEPTH_24}, {0, 0, 0, 0, 0x03, 0xC0, 0x01, 0xE0}},
      {"manual 24-bit W 256", {8, 2, 256, 240, DEPTH_24}, {0, 8, 0, 2, 0x01, 0x80, 0, 0xF0}},
      {"odd 24-bit W 3 rounds up", {0x123, 0x45, 3, 1, DEPTH_24}, {0x01, 0x23, 0, 0x45, 0, 5, 0, 1}},
      {"largest 24-bit", {0, 0, 1024, 512, DEPTH_24}, {0, 0, 0, 0, 0x06, 0x00, 0x02, 0x00}},
  };
  for (const Row& row : ROWS) EXPECT_EQ(BuildRectangleRequest(row.area), row.bytes) << row.name;
}

// Takes the width in pixels, as the console reports it. Byte 8 holds 0xEE to show that the parser
// accepts a nonzero value there; byte 9 is the depth flag, 0 for 15 bits and 1 for 24.
std::vector<uint8_t> Reply(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t depth) {
  return {static_cast<uint8_t>(x >> 8),
          static_cast<uint8_t>(x),
          static_cast<uint8_t>(y >> 8),
          static_cast<uint8_t>(y),
          static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(w),
          static_cast<uint8_t>(h >> 8),
          static_cast<uint8_t>(h),
          0xEE,
          depth};
}

TEST(FrameProtocol, DisplayModeWithinTheFrameBuffer) {
  struct Row {
    const char* name;
    std::vector<uint8_t> reply;
    SnapArea area;
  };
  // The last two rows touch the limits exactly: 704 + 320 = 1024 and 272 + 240 = 512, and at 24
  // bits 64 + 640 * 3 / 2 = 1024.
  const Row rows[] = {
      {"320 x 240 15-bit", Reply(0, 0, 320, 240, 0), {0, 0, 320, 240, DEPTH_15}},
      {"640 x 480 24-bit", Reply(16, 32, 640, 480, 1), {16, 32, 640, 480, DEPTH_24}},
      {"15-bit to the right edge", Reply(704, 272, 320, 240, 0), {704, 272, 320, 240, DEPTH_15}},
      {"24-bit to the right edge", Reply(64, 0, 640, 512, 1), {64, 0, 640, 512, DEPTH_24}},
  };
  for (const Row& row : rows) {
    auto area = ParseDisplayMode(row.reply);
    ASSERT_TRUE(area) << row.name << ": " << area.Failure().Message();
    EXPECT_EQ(area->x, row.area.x) << row.name;
    EXPECT_EQ(area->y, row.area.y) << row.name;
    EXPECT_EQ(area->width, row.area.width) << row.name;
    EXPECT_EQ(area->height, row.area.height) << row.name;
    EXPECT_EQ(area->depth, row.area.depth) << row.name;
  }
}

TEST(FrameProtocol, HostileDisplayModesAreRefused) {
  struct Row {
    const char* name;
    std::vector<uint8_t> reply;
    base::ErrorCode code;
  };
  // Each edge row is one step too far: 705 + 320 = 1025, 273 + 240 = 513, and 683 pixels at 24
  // bits need 1024.5 words. A start of 0xFFFF with size 1 would wrap to 0 if the sum were kept in
  // 16 bits. Eight bytes lack the depth flag, so that reply counts as cut short, not malformed.
  const Row rows[] = {
      {"width 0", Reply(0, 0, 0, 240, 0), base::ErrorCode::BadFormat},
      {"height 0", Reply(0, 0, 320, 0, 0), base::ErrorCode::BadFormat},
      {"depth flag 2", Reply(0, 0, 320, 240, 2), base::ErrorCode::BadFormat},
      {"depth flag 0xFF", Reply(0, 0, 320, 240, 0xFF), base::ErrorCode::BadFormat},
      {"huge", Reply(0, 0, 0xFFFF, 0xFFFF, 1), base::ErrorCode::BadFormat},
      {"past the right edge", Reply(705, 0, 320, 240, 0), base::ErrorCode::BadFormat},
      {"24-bit past the right edge", Reply(0, 0, 683, 240, 1), base::ErrorCode::BadFormat},
      {"past the bottom", Reply(0, 273, 320, 240, 0), base::ErrorCode::BadFormat},
      {"start past the frame buffer", Reply(0xFFFF, 0xFFFF, 1, 1, 0), base::ErrorCode::BadFormat},
      {"short reply", {0, 0, 1, 0x40, 0, 0xF0, 0, 0}, base::ErrorCode::Truncated},
  };
  for (const Row& row : rows) {
    auto area = ParseDisplayMode(row.reply);
    ASSERT_FALSE(area) << row.name;
    EXPECT_EQ(area.Failure().Code(), row.code) << row.name;
  }
}

} // namespace
} // namespace framegrab
