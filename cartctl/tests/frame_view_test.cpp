// The flags of `frame view` over what a source brings of its own.

#include "cartctl/core/frame_view.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace cartctl {
namespace {

using framegrab::FrameRect;
using framegrab::ViewDepth;

// Splits on white space without any quoting, so a flag value in the tables cannot contain a space.
// Empty flags add no word.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A 4-bit TIM with its palette at 0,480 and its picture at 640,0 16x64.
framegrab::FrameSource TimSource() {
  framegrab::TimImage tim;
  tim.mode = framegrab::TimMode::Bits4;
  tim.has_clut = true;
  tim.clut_rect = {0, 480, 16, 1};
  tim.clut_words.assign(16, 0x7FFF);
  // The width is in 16-bit words: 16 words of four 4-bit pixels make a picture 64 pixels across.
  tim.image_rect = {640, 0, 16, 64};
  tim.image_words.assign(16 * 64, 0x1111);
  framegrab::FrameSource source;
  source.kind = framegrab::SourceKind::Tim;
  framegrab::PlaceTim(tim, source.frame);
  source.tim = tim;
  return source;
}

// Checks that a flag replaces only its own part of the view and that the rest comes from the
// source: "--depth 15" on the TIM keeps its rectangle and palette position. Without a TIM the view
// is the whole frame buffer at 15 bits.
TEST(FrameView, FlagsOverTheSourcesOwnView) {
  struct Row {
    const char* flags;
    bool tim;
    FrameRect rect;
    ViewDepth depth;
    uint32_t clut_x, clut_y;
  };
  // Depth 16 is accepted as another way to ask for the 15-bit view. The palette at 768,511 is the
  // furthest right that 256 entries fit, since 768 + 256 = 1024.
  const Row rows[] = {
      {"", false, {0, 0, 1024, 512}, ViewDepth::Bits15, 0, 0},
      {"", true, {640, 0, 16, 64}, ViewDepth::Bits4, 0, 480},
      {"--depth 15", true, {640, 0, 16, 64}, ViewDepth::Bits15, 0, 480},
      {"--rect 0,0,1024,512 --depth 16", true, {0, 0, 1024, 512}, ViewDepth::Bits15, 0, 480},
      {"--clut 16,480", true, {640, 0, 16, 64}, ViewDepth::Bits4, 16, 480},
      {"--depth 8 --clut 768,511", false, {0, 0, 1024, 512}, ViewDepth::Bits8, 768, 511},
      {"--rect 3,4,30,5 --depth 24", false, {3, 4, 30, 5}, ViewDepth::Bits24, 0, 0},
  };
  for (const Row& row : rows) {
    const auto inv = ParseInvocation(Words(std::string("frame view s o.png ") + row.flags));
    // ASSERT ends the whole test at the first bad row, because the steps after it read the result;
    // the EXPECT checks further down let the remaining rows run.
    ASSERT_TRUE(inv.Ok()) << row.flags;
    const auto request = ParseViewRequest(*inv);
    ASSERT_TRUE(request.Ok()) << row.flags << ": " << request.Failure().Message();
    const auto plan = PlanView(row.tim ? TimSource() : framegrab::FrameSource{}, *request);
    ASSERT_TRUE(plan.Ok()) << row.flags << ": " << plan.Failure().Message();
    EXPECT_EQ(plan->rect, row.rect) << row.flags;
    EXPECT_EQ(plan->options.depth, row.depth) << row.flags;
    EXPECT_EQ(plan->options.clut_x, row.clut_x) << row.flags;
    EXPECT_EQ(plan->options.clut_y, row.clut_y) << row.flags;
  }
}

TEST(FrameView, BadFlagsAreRefusedWithTheReason) {
  struct Row {
    const char* flags;
    bool tim;
    const char* message;
  };
  // The edge cases are one past the limit: 1000 + 25 = 1025 and 500 + 13 = 513, and row 512 is
  // just below the last row, 511. A palette at 800 would end at 1056. One 16-bit unit is too
  // narrow for a 24-bit pixel.
  const Row rows[] = {
      {"--rect 0,0,64", false, "--rect: expected X,Y,W,H (decimal numbers), found \"0,0,64\""},
      {"--rect 0,0,0,5", false, "--rect: expected W and H of 1 or more"},
      {"--rect 1000,0,25,1", false, "--rect: 1000,0 25x1 reaches past the 1024 x 512 frame buffer"},
      {"--rect 0,500,1,13", false, "reaches past the 1024 x 512 frame buffer"},
      {"--depth 12", false, "--depth: expected 4, 8, 15 or 24, found \"12\""},
      {"--clut 5", false, "--clut: expected X,Y (decimal numbers), found \"5\""},
      {"--clut 0,512 --depth 4", false, "--clut: 0,512 is outside the 1024 x 512 frame buffer"},
      {"--depth 8 --clut 800,0", false, "--clut: a palette of 256 entries at 800,0 reaches past"},
      {"--depth 4", false, "--depth 4: needs --clut X,Y"},
      {"--clut 0,0", false, "--clut: only for 4- and 8-bit views; this one is 15-bit"},
      {"--depth 24 --clut 0,0", true, "--clut: only for 4- and 8-bit views; this one is 24-bit"},
      {"--depth 24 --rect 0,0,1,1", false, "--rect: 0,0 1x1 holds no whole 24-bit pixel"},
  };
  for (const Row& row : rows) {
    // Parsing the command line has to succeed even here: the values are judged by the later steps,
    // not by ParseInvocation.
    const auto inv = ParseInvocation(Words(std::string("frame view s o.png ") + row.flags));
    ASSERT_TRUE(inv.Ok()) << row.flags;
    auto request = ParseViewRequest(*inv);
    // A row may be refused while its flags are read or only once they meet the source. Carrying
    // the first error over into a ViewPlan result lets the same checks serve both.
    base::Result<ViewPlan> plan = request
                                      ? PlanView(row.tim ? TimSource() : framegrab::FrameSource{}, *request)
                                      : base::Result<ViewPlan>(request.Failure());
    ASSERT_FALSE(plan.Ok()) << row.flags;
    EXPECT_EQ(plan.Failure().Code(), base::ErrorCode::BadValue) << row.flags;
    // Searches for a part of the message, so a row may give only its telling words.
    EXPECT_NE(plan.Failure().Message().find(row.message), std::string::npos)
        << row.flags << ": " << plan.Failure().Message();
  }
}

TEST(FrameView, InfoNamesATimsModePositionAndPalette) {
  framegrab::FrameSource source = TimSource();
  // The size of a TIM file with this content: 8 bytes of header, 12 + 32 for the palette block and
  // 12 + 2048 for the picture block.
  source.byte_count = 2112;
  EXPECT_EQ(FrameInfoText(source), "TIM file, 2112 bytes, 4-bit\n"
                                   "picture: 640,0 16x64 (16-bit words x lines), 64 x 64 pixels\n"
                                   "palette: 0,480 16x1, 16 entries\n");
  // The space after the colon ties this check to the indented form of the JSON.
  EXPECT_NE(FrameInfoJson(source).find("\"pixels_across\": 64"), std::string::npos);
}

} // namespace
} // namespace cartctl
