// TIM files: every real file read, placed and shown as ImageMagick shows
// it; files written and read back; damaged files refused with a message.

#include "framegrab/core/tim_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file_io.h"

namespace framegrab {
namespace {

namespace fs = std::filesystem;

const fs::path TIMS = fs::path(SUITE_SHARED_DATA) / "tims";

std::vector<fs::path> RealTims() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(TIMS))
    if (entry.path().extension() == ".tim") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// ImageMagick's own reading of a TIM as red, green, blue bytes, or nothing
// when it cannot be run.
std::vector<uint8_t> MagickRgb(const fs::path& path) {
  const std::string command = "convert '" + path.string() + "' -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<uint8_t> rgb;
  std::array<uint8_t, 65536> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    rgb.insert(rgb.end(), chunk.begin(), chunk.begin() + got);
  ::pclose(pipe);
  return rgb;
}

TEST(TimFile, EveryRealFileIsPlacedAndShowsAsImageMagickShowsIt) {
  const auto paths = RealTims();
  ASSERT_GE(paths.size(), 20u) << TIMS;
  std::array<int, 5> modes{};
  for (const fs::path& path : paths) {
    const std::string name = path.filename().string();
    auto tim = ReadTimFile(path.string());
    ASSERT_TRUE(tim.Ok()) << name << ": " << tim.Failure().Message();
    ++modes[static_cast<size_t>(tim->mode)];
    // Placed: the words sit at the TIM's own position, the palette at its.
    FrameBuffer frame;
    PlaceTim(*tim, frame);
    const FrameRect& r = tim->image_rect;
    EXPECT_EQ(frame.At(r.x, r.y), tim->image_words.front()) << name;
    EXPECT_EQ(frame.At(r.x + r.width - 1, r.y + r.height - 1), tim->image_words.back()) << name;
    // One real file puts its picture over its palette (its program moves
    // them when it loads them): placed, the picture wins, and the palette
    // it is shown through is no longer the file's.
    const bool overlap = tim->has_clut && tim->clut_rect.x < r.x + r.width &&
                         r.x < tim->clut_rect.x + tim->clut_rect.width && tim->clut_rect.y < r.y + r.height &&
                         r.y < tim->clut_rect.y + tim->clut_rect.height;
    if (overlap) continue;
    if (tim->has_clut) {
      EXPECT_EQ(frame.At(tim->clut_rect.x, tim->clut_rect.y), tim->clut_words.front()) << name;
    }
    // Shown through its own palette at its own depth.
    DecodedImage image;
    ASSERT_TRUE(DecodeRect(frame, r, TimDecodeOptions(*tim), image).Ok()) << name;
    EXPECT_EQ(image.width, TimPictureWidth(*tim)) << name;
    const std::vector<uint8_t> expected = MagickRgb(path);
    if (expected.empty()) GTEST_SKIP() << "ImageMagick's convert does not run";
    ASSERT_EQ(expected.size(), image.pixels.size() * 3) << name;
    // ImageMagick widens 5-bit components by repeating their top bits
    // (7 -> 57) where the suite rounds c * 255 / 31 (7 -> 58): both keep
    // the 5 bits, so 15-bit sources compare on those; 24-bit ones exactly.
    const unsigned shift = tim->mode == TimMode::Bits24 ? 0 : 3;
    size_t differing = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const uint32_t p = image.pixels[i];
      for (unsigned c = 0; c < 3; ++c)
        if ((static_cast<unsigned>(expected[i * 3 + c]) >> shift) != (((p >> (16 - 8 * c)) & 0xFF) >> shift)) {
          ++differing;
          break;
        }
    }
    EXPECT_EQ(differing, 0u) << name;
  }
  // 4-bit, 8-bit, 16-bit and 24-bit files are all there.
  for (size_t mode = 0; mode < 4; ++mode) EXPECT_GT(modes[mode], 0) << "mode " << mode;
}

TEST(TimFile, WrittenFilesReadBackAndMatchTheRealOnes) {
  for (const fs::path& path : RealTims()) {
    const std::string name = path.filename().string();
    auto original = base::ReadWholeFile(path.string(), TIM_MAX_FILE_SIZE);
    ASSERT_TRUE(original.Ok()) << name;
    auto tim = ParseTim(*original);
    ASSERT_TRUE(tim.Ok()) << name;
    FrameBuffer frame;
    PlaceTim(*tim, frame);
    const DecodeOptions shown = TimDecodeOptions(*tim);
    auto written = TimFromFrame(frame, tim->image_rect, shown.depth, shown.clut_x, shown.clut_y);
    ASSERT_TRUE(written.Ok()) << name << ": " << written.Failure().Message();
    const std::vector<uint8_t> bytes = TimFileBytes(*written);
    auto again = ParseTim(bytes);
    ASSERT_TRUE(again.Ok()) << name;
    EXPECT_EQ(again->image_rect, tim->image_rect) << name;
    EXPECT_EQ(again->image_words, tim->image_words) << name;
    // A file whose lengths and flags are clean and whose palette block is
    // one palette comes out byte for byte as it went in.
    const bool one_palette =
        !tim->has_clut || (tim->clut_rect.height == 1 && tim->clut_rect.width == PaletteEntries(shown.depth));
    const bool clean = base::LoadU32LE(original->data() + 4) < 16 &&
                       original->size() == TimFileBytes(*tim).size() && TimFileBytes(*tim) == *original;
    if (one_palette && clean && tim->mode != TimMode::Mixed) {
      EXPECT_EQ(bytes, *original) << name;
    }
  }
}

TEST(TimFile, ARectangleIsWrittenAtEachDepthWithItsPalette) {
  FrameBuffer frame;
  for (size_t i = 0; i < frame.words.size(); ++i)
    frame.words[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  struct Row {
    ViewDepth depth;
    bool has_clut;
    uint32_t clut_width;
  };
  const Row rows[] = {{ViewDepth::Bits4, true, 16},
                      {ViewDepth::Bits8, true, 256},
                      {ViewDepth::Bits15, false, 0},
                      {ViewDepth::Bits24, false, 0}};
  const FrameRect rect{100, 200, 33, 17};
  for (const Row& row : rows) {
    auto tim = TimFromFrame(frame, rect, row.depth, 640, 500);
    ASSERT_TRUE(tim.Ok()) << Bits(row.depth);
    auto back = ParseTim(TimFileBytes(*tim));
    ASSERT_TRUE(back.Ok()) << Bits(row.depth);
    EXPECT_EQ(TimViewDepth(back->mode), row.depth);
    EXPECT_EQ(back->has_clut, row.has_clut);
    EXPECT_EQ(back->image_rect, rect);
    EXPECT_EQ(back->image_words, *CopyRect(frame, rect));
    if (row.has_clut) {
      EXPECT_EQ(back->clut_rect, (FrameRect{640, 500, row.clut_width, 1}));
      EXPECT_EQ(back->clut_words, *CopyRect(frame, back->clut_rect));
    }
    // Placed into an empty frame buffer, it shows as the original does.
    FrameBuffer placed;
    PlaceTim(*back, placed);
    DecodeOptions options;
    options.depth = row.depth;
    options.clut_x = 640;
    options.clut_y = 500;
    DecodedImage from_original, from_placed;
    ASSERT_TRUE(DecodeRect(frame, rect, options, from_original).Ok());
    ASSERT_TRUE(DecodeRect(placed, rect, options, from_placed).Ok());
    EXPECT_EQ(from_placed.pixels, from_original.pixels) << Bits(row.depth);
  }
  EXPECT_EQ(TimFromFrame(frame, rect, ViewDepth::Bits8, 800, 0).Failure().Code(), base::ErrorCode::BadValue);
  EXPECT_EQ(TimFromFrame(frame, {1000, 0, 30, 1}, ViewDepth::Bits15).Failure().Code(),
            base::ErrorCode::BadValue);
}

// A 4-bit TIM with a 16-entry palette at `clut` and a 2 x 2 word picture at
// `image`, lengths as given (0: the right ones).
struct Fixture {
  uint32_t flags = 0x08;
  uint16_t clut_x = 0, clut_y = 480, clut_w = 16, clut_h = 1;
  uint16_t x = 640, y = 0, w = 2, h = 2;
  uint32_t clut_length = 0, image_length = 0;
  size_t cut = 0;   // bytes cut off the end
  size_t extra = 0; // bytes added at the end
};

std::vector<uint8_t> Build(const Fixture& f) {
  std::vector<uint8_t> bytes;
  base::ByteWriter writer(bytes);
  writer.WriteU32LE(TIM_ID);
  writer.WriteU32LE(f.flags);
  if (f.flags & TIM_FLAG_CLUT) {
    writer.WriteU32LE(f.clut_length ? f.clut_length : 12u + f.clut_w * f.clut_h * 2u);
    for (uint16_t v : {f.clut_x, f.clut_y, f.clut_w, f.clut_h}) writer.WriteU16LE(v);
    for (int i = 0; i < f.clut_w * f.clut_h; ++i) writer.WriteU16LE(static_cast<uint16_t>(i * 0x0421));
  }
  writer.WriteU32LE(f.image_length ? f.image_length : 12u + f.w * f.h * 2u);
  for (uint16_t v : {f.x, f.y, f.w, f.h}) writer.WriteU16LE(v);
  for (int i = 0; i < f.w * f.h; ++i) writer.WriteU16LE(static_cast<uint16_t>(0x1234 + i));
  bytes.resize(bytes.size() - f.cut);
  bytes.resize(bytes.size() + f.extra, 0);
  return bytes;
}

TEST(TimFile, DamagedFilesAreRefusedWithAMessage) {
  struct Row {
    const char* name;
    Fixture fixture;
    base::ErrorCode code;
    const char* message;
  };
  const auto fixture = [](auto change) {
    Fixture f;
    change(f);
    return f;
  };
  const Row rows[] = {
      {"palette block length", fixture([](Fixture& f) { f.clut_length = 40; }), base::ErrorCode::BadFormat,
       "palette block length: expected 44 bytes for 0,480 16x1, found 40"},
      {"pixel block length, bytes follow", fixture([](Fixture& f) {
         f.image_length = 24;
         f.extra = 4;
       }),
       base::ErrorCode::BadFormat, "pixel block length: expected 20 bytes for 640,0 2x2, found 24"},
      {"pixel block past the right edge", fixture([](Fixture& f) { f.x = 1023; }), base::ErrorCode::BadFormat,
       "pixel block at 1023,0 2x2 reaches past the 1024 x 512 frame buffer"},
      {"pixel block past the bottom", fixture([](Fixture& f) { f.y = 511; }), base::ErrorCode::BadFormat,
       "reaches past the 1024 x 512 frame buffer"},
      {"palette below the frame buffer", fixture([](Fixture& f) { f.clut_y = 512; }),
       base::ErrorCode::BadFormat, "palette block at 0,512 16x1 reaches past"},
      {"palette past the right edge", fixture([](Fixture& f) { f.clut_x = 1012; }),
       base::ErrorCode::BadFormat, "palette block at 1012,480 16x1 reaches past"},
      {"short palette block near the edge", fixture([](Fixture& f) {
         f.clut_x = 1016;
         f.clut_w = 8;
       }),
       base::ErrorCode::BadFormat, "a palette of 16 entries at 1016,480 reaches past"},
      {"empty picture", fixture([](Fixture& f) { f.w = 0; }), base::ErrorCode::BadFormat,
       "pixel block is empty"},
      {"truncated pixels", fixture([](Fixture& f) { f.cut = 1; }), base::ErrorCode::Truncated,
       "pixel block: expected 8 bytes of data, found 7"},
      {"truncated block header", fixture([](Fixture& f) { f.cut = 18; }), base::ErrorCode::Truncated,
       "pixel block header: expected 12 bytes at offset 52, found 2"},
      {"truncated file header", fixture([](Fixture& f) { f.cut = 66; }), base::ErrorCode::Truncated,
       "expected a header of 8 bytes, found 6"},
      {"pixel mode 5", fixture([](Fixture& f) { f.flags = 0x0D; }), base::ErrorCode::Unsupported,
       "pixel mode 5"},
  };
  for (const Row& row : rows) {
    const auto tim = ParseTim(Build(row.fixture));
    ASSERT_FALSE(tim.Ok()) << row.name;
    EXPECT_EQ(tim.Failure().Code(), row.code) << row.name;
    EXPECT_NE(tim.Failure().Message().find(row.message), std::string::npos)
        << row.name << ": " << tim.Failure().Message();
  }
  std::vector<uint8_t> not_tim = Build(Fixture{});
  not_tim[0] = 0x11;
  EXPECT_EQ(ParseTim(not_tim).Failure().Code(), base::ErrorCode::BadFormat);
  // The good fixture, and a wrong last length where the file ends exactly
  // where the size says (as some tools write it), both read.
  ASSERT_TRUE(ParseTim(Build(Fixture{})).Ok());
  auto lenient = ParseTim(Build(fixture([](Fixture& f) { f.image_length = 28; })));
  ASSERT_TRUE(lenient.Ok());
  EXPECT_EQ(lenient->image_words, (std::vector<uint16_t>{0x1234, 0x1235, 0x1236, 0x1237}));
}

} // namespace
} // namespace framegrab
