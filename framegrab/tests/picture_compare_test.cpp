// Snaps of pictures served by a cartsim server over TCP, saved as BMP files
// and compared with the source picture by ImageMagick: no pixel may differ
// (for 15-bit pictures, once the source is reduced to 5 bits a channel).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "framegrab/core/bmp_file.h"
#include "framegrab/core/snap.h"
#include "link/tests/link_rig.h"

namespace framegrab {
namespace {

namespace fs = std::filesystem;

// A binary PPM of `width` x `height` pixels; `channel(x, y, c)` gives each byte.
template <typename F> void WritePpm(const fs::path& path, int width, int height, F channel) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) out.put(static_cast<char>(channel(x, y, c)));
}

// Noise over gradients: every pixel differs from its neighbours, so a row
// or column out of place shows.
uint8_t Source(int x, int y, int c) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<uint8_t>((h & 0x3F) + (x + y * 2 + c * 40) % 192);
}

// A 5-bit channel as 8 bits, the way BMP readers widen it.
uint8_t Reduced(uint8_t v) {
  const uint8_t five = v >> 3;
  return static_cast<uint8_t>((five << 3) | (five >> 2));
}

// ImageMagick's count of differing pixels, or a message.
std::string CompareAE(const fs::path& a, const fs::path& b) {
  const std::string command = "compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run compare";
  std::string output;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
  ::pclose(pipe);
  return output;
}

class PictureCompare : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::system("command -v compare >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ImageMagick is not installed";
    m_dir = fs::temp_directory_path() / ("framegrab_compare_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }
  fs::path m_dir;
};

TEST_F(PictureCompare, SavedPicturesMatchTheSource) {
  struct Row {
    const char* name;
    int width, height;
    cartsim::FrameDepth depth;
  };
  constexpr Row ROWS[] = {
      {"15-bit 640 x 480", 640, 480, cartsim::FrameDepth::Bits15},
      {"15-bit 321 x 239, rows padded", 321, 239, cartsim::FrameDepth::Bits15},
      {"24-bit 640 x 480", 640, 480, cartsim::FrameDepth::Bits24},
      {"24-bit 333 x 201, odd width", 333, 201, cartsim::FrameDepth::Bits24},
  };
  for (const Row& row : ROWS) {
    SCOPED_TRACE(row.name);
    const fs::path source = m_dir / "source.ppm";
    const fs::path expected = m_dir / "expected.ppm";
    const fs::path saved = m_dir / "saved.bmp";
    WritePpm(source, row.width, row.height, Source);
    const bool reduce = row.depth == cartsim::FrameDepth::Bits15;
    WritePpm(expected, row.width, row.height,
             [reduce](int x, int y, int c) { return reduce ? Reduced(Source(x, y, c)) : Source(x, y, c); });

    cartsim::ConsoleOptions options;
    options.picture_path = source.string();
    options.frame_depth = row.depth;
    linktest::Rig rig(linktest::Way::Tcp, options);
    ASSERT_TRUE(rig.ok);
    SnapBuffers buffers;
    auto area = Snap(rig.link, nullptr, buffers);
    ASSERT_TRUE(area) << area.Failure().Message();
    EXPECT_EQ(area->width, row.width);
    EXPECT_EQ(area->height, row.height);
    ASSERT_TRUE(WriteBmpFile(saved.string(), buffers.picture));
    EXPECT_EQ(CompareAE(saved, expected), "0");
  }
}

} // namespace
} // namespace framegrab
