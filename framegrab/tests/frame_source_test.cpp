// Files as the viewer opens them (dumps and TIM files told apart, wrong
// sizes refused) and decoded pictures written as PNG with transparency.

#include "framegrab/core/frame_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/file_io.h"
#include "framegrab/core/decoded_image_file.h"

namespace framegrab {
namespace {

namespace fs = std::filesystem;

// The process id in the folder's name keeps test programs running at the same time out of each
// other's files.
class FrameSourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("framegrab_source_" + std::to_string(::getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. The name given here
  // becomes the file's name, and the messages expected below begin with it.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (m_folder / name).string();
    EXPECT_TRUE(base::WriteFileAtomically(path, bytes).Ok());
    return path;
  }
  fs::path m_folder;
};

TEST_F(FrameSourceTest, DumpsAndTimFilesAreToldApart) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    SourceKind kind;
    const char* message;
  };
  // Size decides before content: a file of exactly the dump's size is a dump even when its first
  // byte is 0x10, as in a TIM. At any other size tested here, a TIM beginning selects the TIM
  // reader and its messages; the remaining files are measured as dumps.
  std::vector<uint8_t> dump(FRAME_BUFFER_DUMP_BYTES, 0);
  std::vector<uint8_t> dump_like_tim = dump;
  dump_like_tim[0] = 0x10;
  TimImage tim;
  tim.image_rect = {320, 8, 2, 1};
  tim.image_words = {0x7FFF, 0x001F};
  const Row rows[] = {
      {"dump", dump, true, SourceKind::Dump, ""},
      {"dump beginning like a TIM", dump_like_tim, true, SourceKind::Dump, ""},
      {"TIM", TimFileBytes(tim), true, SourceKind::Tim, ""},
      {"dump one byte short", std::vector<uint8_t>(FRAME_BUFFER_DUMP_BYTES - 1, 0), false, SourceKind::Dump,
       "dump one byte short: frame buffer dump: expected 1048576 bytes, found 1048575"},
      {"empty", {}, false, SourceKind::Dump, "empty: frame buffer dump: expected 1048576 bytes, found 0"},
      {"short TIM", {0x10, 0, 0, 0, 2, 0}, false, SourceKind::Tim, "short TIM: TIM file: expected a header"},
  };
  for (const Row& row : rows) {
    const std::string path = Write(row.name, row.bytes);
    auto source = OpenFrameFile(path);
    ASSERT_EQ(source.Ok(), row.ok) << row.name;
    // A refused file has no source to look into, so `kind` in the failing rows is not compared;
    // the message shows which reader refused it.
    if (!row.ok) {
      EXPECT_NE(source.Failure().Message().find(row.message), std::string::npos)
          << row.name << ": " << source.Failure().Message();
      continue;
    }
    EXPECT_EQ(source->kind, row.kind) << row.name;
    EXPECT_EQ(source->byte_count, row.bytes.size()) << row.name;
  }
  // A TIM is shown as its own picture, placed in an empty frame buffer.
  auto source = FrameSourceFromBytes("t.tim", TimFileBytes(tim));
  ASSERT_TRUE(source.Ok());
  // The picture is two words wide from x 320, so its second word, 0x001F, lands at 321,8. The area
  // shown at first is the picture's own rectangle, not the whole frame buffer.
  EXPECT_EQ(source->DefaultRect(), tim.image_rect);
  EXPECT_EQ(source->DefaultOptions().depth, ViewDepth::Bits15);
  EXPECT_EQ(source->frame.At(321, 8), 0x001F);
  EXPECT_EQ(source->frame.At(0, 0), 0);
  const auto missing = OpenFrameFile((m_folder / "nothing.bin").string());
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Failure().Code(), base::ErrorCode::NotFound);
}

TEST_F(FrameSourceTest, PngKeepsTransparencyAndBmpDropsIt) {
  DecodedImage image;
  image.width = 2;
  image.height = 2;
  // Pixels are 0xAARRGGBB: one fully transparent, then opaque red, green and blue. Only the first
  // can differ between the two formats.
  image.pixels = {0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  const std::string png = (m_folder / "a.png").string();
  // The upper case extension checks that the format is chosen without regard to case.
  const std::string bmp = (m_folder / "a.BMP").string();
  ASSERT_TRUE(WriteDecodedImage(png, image, true).Ok());
  ASSERT_TRUE(WriteDecodedImage(bmp, image, true).Ok());
  EXPECT_EQ(WriteDecodedImage((m_folder / "a.gif").string(), image, true).Failure().Code(),
            base::ErrorCode::BadValue);
  // Read back by ImageMagick, as red, green, blue, alpha.
  const auto read = [](const std::string& path) {
    FILE* pipe = ::popen(("convert '" + path + "' -depth 8 rgba:- 2>/dev/null").c_str(), "r");
    // Four pixels need 16 bytes. The buffer has room for 64, so that surplus output would show as
    // a difference instead of being cut off.
    std::vector<uint8_t> out(64);
    out.resize(pipe ? std::fread(out.data(), 1, out.size(), pipe) : 0);
    if (pipe) ::pclose(pipe);
    return out;
  };
  const auto png_pixels = read(png);
  if (png_pixels.empty()) GTEST_SKIP() << "ImageMagick's convert does not run";
  EXPECT_EQ(png_pixels, (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
  // The same call with transparency asked for gives opaque black in the BMP, where the PNG kept
  // alpha 0.
  EXPECT_EQ(read(bmp), (std::vector<uint8_t>{0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
}

} // namespace
} // namespace framegrab
