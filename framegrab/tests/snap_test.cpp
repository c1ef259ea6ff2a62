// Snaps against the simulated cartridge: the built-in one with its test
// pattern, and over TCP with the faults a cartridge can show.

#include "framegrab/core/snap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/byte_io.h"
#include "cartsim/frame_buffer.h"
#include "cartsim/frame_service.h"
#include "framegrab/core/bmp_file.h"
#include "framegrab/core/frame_protocol.h"
#include "link/tests/link_rig.h"

namespace framegrab {
namespace {

using linktest::Rig;
using linktest::Way;

// The picture's pixel at (x, y), y counted from the top.
uint32_t PixelAt(const Picture& picture, uint32_t x, uint32_t y) {
  // Rows are stored bottom-up, so in a picture 240 high y = 0 is read from stored row 239. The
  // result has the same bit layout as ExpectedPixel's, which lets the two be compared as plain
  // numbers.
  const uint8_t* row = picture.pixels.data() + size_t{picture.height - 1 - y} * picture.Stride();
  if (picture.bit_count == 16) return base::LoadU16LE(row + x * 2);
  return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
}

// What the test pattern's pixel (x, y) becomes in a picture of `bits`.
uint32_t ExpectedPixel(const cartsim::Picture& source, uint32_t x, uint32_t y, uint16_t bits) {
  // The pattern is stored top row first without padding, unlike the picture. For 16 bits each
  // channel loses its low 3 bits: 255, 128, 0 becomes 31, 16, 0, packed as 0x7E00.
  const uint8_t* rgb = &source.rgb[(size_t{y} * source.width + x) * 3];
  if (bits == 16) return ((rgb[0] >> 3) << 10) | ((rgb[1] >> 3) << 5) | (rgb[2] >> 3);
  return rgb[2] | (rgb[1] << 8) | (rgb[0] << 16);
}

// Compares the picture with the pattern's rectangle from (x0, y0).
void ExpectPattern(const Picture& picture, uint32_t x0, uint32_t y0) {
  const cartsim::Picture pattern = cartsim::TestPattern();
  // Counts every differing pixel, but the test after && reports only the first four, so a badly
  // wrong picture does not flood the log.
  int wrong = 0;
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x)
      if (PixelAt(picture, x, y) != ExpectedPixel(pattern, x0 + x, y0 + y, picture.bit_count) && ++wrong < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
  EXPECT_EQ(wrong, 0);
}

// Marks the picture so that a snap that must leave it can be checked.
void Mark(SnapBuffers& buffers) {
  buffers.picture.width = 7;
  buffers.picture.height = 5;
  buffers.picture.bit_count = 24;
  std::fill(buffers.picture.pixels.begin(), buffers.picture.pixels.end(), 0x5A);
}

void ExpectMarked(const SnapBuffers& buffers, const char* name) {
  EXPECT_EQ(buffers.picture.width, 7u) << name;
  EXPECT_EQ(buffers.picture.height, 5u) << name;
  EXPECT_EQ(buffers.picture.bit_count, 24) << name;
  // The count must equal the whole buffer, so a single pixel byte changed to another value fails
  // the check even when the size fields were left alone.
  EXPECT_EQ(std::count(buffers.picture.pixels.begin(), buffers.picture.pixels.end(), 0x5A),
            static_cast<long>(MAX_SNAP_BYTES))
      << name;
}

// Needs a console whose FRAME_SERVICE is a cartsim::FrameService, since the cast result is
// dereferenced at once. Hold the console's mutex while changing the frame through it.
cartsim::FrameService& FrameOf(Rig& rig) {
  return *dynamic_cast<cartsim::FrameService*>(rig.console->Find(FRAME_SERVICE));
}

// A null request makes Snap take the area from the display mode. 320 x 240 at 2 bytes a pixel is
// 153,600 bytes, and the BMP file adds 54 bytes of headers.
TEST(Snap, AutoSnapOfTheBuiltInTestPattern) {
  Rig rig(Way::BuiltIn);
  ASSERT_TRUE(rig.ok);
  SnapBuffers buffers;
  auto area = Snap(rig.link, nullptr, buffers);
  ASSERT_TRUE(area) << area.Failure().Message();
  EXPECT_EQ(area->width, 320);
  EXPECT_EQ(area->height, 240);
  EXPECT_EQ(area->depth, DEPTH_15);
  EXPECT_EQ(rig.link.progress_total, 153600u);
  EXPECT_EQ(buffers.picture.ImageSize(), 153600u);
  EXPECT_EQ(BmpFileBytes(buffers.picture).size(), 153654u);
  ExpectPattern(buffers.picture, 0, 0);
  // The service was left: a second snap starts cleanly.
  ASSERT_TRUE(Snap(rig.link, nullptr, buffers));
}

TEST(Snap, ManualSnapsOfBothDepths) {
  struct Row {
    const char* name;
    cartsim::FrameDepth depth;
    SnapRequest request;
    // X counts 2-byte units of the frame buffer, while width counts pixels. At 24 bits, X 6 is 12
    // bytes, which is pixel 4; at 15 bits a unit is one pixel, so both numbers agree.
    uint32_t pattern_x; // the request's X in pixels
  };
  const Row rows[] = {
      {"15-bit inside", cartsim::FrameDepth::Bits15, {DEPTH_15, 4, 8, 16, 8}, 4},
      {"15-bit whole", cartsim::FrameDepth::Bits15, {DEPTH_15, 0, 0, 320, 240}, 0},
      {"24-bit W 256", cartsim::FrameDepth::Bits24, {DEPTH_24, 0, 0, 256, 240}, 0},
      {"24-bit from X 6 units", cartsim::FrameDepth::Bits24, {DEPTH_24, 6, 3, 100, 50}, 4},
  };
  for (const Row& row : rows) {
    cartsim::ConsoleOptions options;
    options.frame_depth = row.depth;
    Rig rig(Way::BuiltIn, options);
    SnapBuffers buffers;
    auto area = Snap(rig.link, &row.request, buffers);
    ASSERT_TRUE(area) << row.name << ": " << area.Failure().Message();
    EXPECT_EQ(rig.link.progress_total, ReceivedBytes(row.request.Area())) << row.name;
    EXPECT_EQ(buffers.picture.width, row.request.width) << row.name;
    EXPECT_EQ(buffers.picture.height, row.request.height) << row.name;
    SCOPED_TRACE(row.name);
    ExpectPattern(buffers.picture, row.pattern_x, row.request.y);
  }
}

// The largest snap the dialog accepts: 1024 x 512 at 24 bits, 1,572,864 bytes.
TEST(Snap, LargestManualSnapFitsTheBuffers) {
  // The console shows 15-bit by default, so the request's own depth decides the transfer. Its 1024
  // pixels of 3 bytes span 1536 units, yet the snap must succeed: the right edge that ends a
  // 700-pixel 24-bit display mode does not bind a manual request.
  Rig rig(Way::BuiltIn);
  SnapBuffers buffers;
  const SnapRequest request{DEPTH_24, 0, 0, 1024, 512};
  auto area = Snap(rig.link, &request, buffers);
  ASSERT_TRUE(area) << area.Failure().Message();
  EXPECT_EQ(rig.link.progress_total, MAX_SNAP_BYTES);
  EXPECT_EQ(buffers.picture.ImageSize(), MAX_SNAP_BYTES);
}

// Both states must give the same error code, and the progress total stays 0 because the snap ends
// before anything is requested from the frame buffer.
TEST(Snap, RefusedServiceEndsTheSnap) {
  struct Row {
    const char* name;
    cartsim::ServiceState state;
  };
  constexpr Row ROWS[] = {
      {"unavailable", cartsim::ServiceState::Unavailable},
      {"refused", cartsim::ServiceState::Refused},
  };
  for (const Row& row : ROWS) {
    cartsim::ConsoleOptions options;
    options.service_states[FRAME_SERVICE] = row.state;
    Rig rig(Way::BuiltIn, options);
    SnapBuffers buffers;
    Mark(buffers);
    auto area = Snap(rig.link, nullptr, buffers);
    ASSERT_FALSE(area) << row.name;
    EXPECT_EQ(area.Failure().Code(), base::ErrorCode::Refused) << row.name;
    EXPECT_EQ(rig.link.progress_total, 0u) << row.name << ": no frame buffer command was sent";
    ExpectMarked(buffers, row.name);
  }
}

TEST(Snap, HostileDisplayModesEndTheSnap) {
  struct Row {
    const char* name;
    uint16_t x, y, width, height;
    uint8_t depth;
    bool huge;
  };
  // Edges are those of a frame buffer 1024 units wide and 512 lines high: 800 + 320 = 1120, 700
  // pixels at 24 bits = 1050 units, and 400 + 240 = 640 lines. The last row keeps a good mode, so
  // only the fault can end its snap.
  constexpr Row ROWS[] = {
      {"width 0", 0, 0, 0, 240, 0, false},
      {"height 0", 0, 0, 320, 0, 0, false},
      {"depth flag 2", 0, 0, 320, 240, 2, false},
      {"past the right edge", 800, 0, 320, 240, 0, false},
      {"24-bit past the right edge", 0, 0, 700, 240, 1, false},
      {"past the bottom", 0, 400, 320, 240, 0, false},
      {"huge display", 0, 0, 320, 240, 0, true},
  };
  for (const Row& row : ROWS) {
    Rig rig(Way::BuiltIn);
    {
      // The console shares this state, so it is changed under its mutex. The block releases the
      // lock before Snap, leaving the console free to answer.
      std::lock_guard lock(rig.console->Mutex());
      cartsim::FrameBuffer& frame = FrameOf(rig).Frame();
      frame.x = row.x;
      frame.y = row.y;
      frame.width = row.width;
      frame.height = row.height;
      frame.depth = static_cast<cartsim::FrameDepth>(row.depth);
      rig.console->faults.huge_display = row.huge;
    }
    SnapBuffers buffers;
    Mark(buffers);
    auto area = Snap(rig.link, nullptr, buffers);
    ASSERT_FALSE(area) << row.name;
    EXPECT_EQ(area.Failure().Code(), base::ErrorCode::BadFormat) << row.name;
    // A pixel transfer would have replaced this total with its own size, so 10 shows that the mode
    // was rejected before any pixels were requested.
    EXPECT_EQ(rig.link.progress_total, 10u) << row.name << ": only the display mode came";
    ExpectMarked(buffers, row.name);
  }
}

TEST(Snap, LinkFailuresLeaveThePicture) {
  struct Row {
    const char* name;
    cartsim::Faults faults;
  };
  cartsim::Faults drop;
  // The full transfer is 153,600 bytes, so about a third arrives before the drop. The marked
  // picture must survive that, which means pixels may reach it only once the transfer is complete.
  drop.drop_after = 50000; // in the middle of the pixels
  cartsim::Faults silent;
  silent.no_answer = true;
  const Row rows[] = {{"dropped mid-transfer", drop}, {"no answer", silent}};
  for (const Row& row : rows) {
    cartsim::ConsoleOptions options;
    options.faults = row.faults;
    Rig rig(Way::Tcp, options, 300);
    SnapBuffers buffers;
    Mark(buffers);
    auto area = Snap(rig.link, nullptr, buffers);
    ASSERT_FALSE(area) << row.name;
    EXPECT_EQ(area.Failure().Code(), base::ErrorCode::Link) << row.name;
    ExpectMarked(buffers, row.name);
  }
}

TEST(Snap, CancelEndsATransferUnderWay) {
  cartsim::ConsoleOptions options;
  options.faults.bytes_per_second = 100000; // 153,600 bytes take 1.5 s
  Rig rig(Way::Tcp, options);
  SnapBuffers buffers;
  Mark(buffers);
  std::thread canceller([&] {
    // Waits for the first bytes, so the cancel falls inside a running transfer. The limit of 1000
    // rounds of 5 ms, about 5 s, lets the thread end even if nothing arrives.
    for (int i = 0; i < 1000 && rig.link.progress_done.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Both flags are raised, so the test does not depend on which of them the transfer watches.
    rig.link.cancel[0] = 1;
    rig.link.cancel[1] = 1;
  });
  auto area = Snap(rig.link, nullptr, buffers);
  // Join before the assertions: a failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(area);
  EXPECT_EQ(area.Failure().Code(), base::ErrorCode::Link);
  // A dropped connection gives the same Link code, so only the message shows that the cancel ended
  // the transfer.
  EXPECT_NE(area.Failure().Message().find("cancelled"), std::string::npos) << area.Failure().Message();
  ExpectMarked(buffers, "cancelled");
}

} // namespace
} // namespace framegrab
