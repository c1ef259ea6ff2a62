// BMP files as Save to BMP writes them: header bytes, sizes, padding, and
// a failed save that leaves the old file.

#include "framegrab/core/bmp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "base/byte_io.h"
#include "base/file_io.h"

namespace framegrab {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Only the size fields change. The pixel buffer stays as InitialPicture made it, so the rows asked
// for must fit in it.
Picture Sized(uint32_t width, uint32_t height, uint16_t bits) {
  Picture picture = InitialPicture();
  picture.width = width;
  picture.height = height;
  picture.bit_count = bits;
  return picture;
}

// Before the first snap: a black 256 x 240 16-bit picture, 122,934 bytes.
TEST(BmpFile, InitialPictureHeaderByteForByte) {
  const std::vector<uint8_t> file = BmpFileBytes(InitialPicture());
  // An ASSERT, because the comparisons below read the first 54 bytes and step past them.
  ASSERT_EQ(file.size(), 122934u);
  // Numbers are little-endian: 36 E0 01 00 is 0x1E036, or 122,934, which is 54 header bytes plus
  // 256 x 240 x 2.
  const uint8_t expected[54] = {
      'B',  'M',  0x36, 0xE0, 0x01, 0x00, 0, 0, 0,    0, 54, 0, 0, 0, // file header
      40,   0,    0,    0,    0x00, 0x01, 0, 0, 0xF0, 0, 0,  0,       // size, width 256, height 240
      1,    0,    16,   0,    0,    0,    0, 0,                       // planes, bits, compression
      0x00, 0xE0, 0x01, 0x00,                                         // image size 122,880
      0,    0,    0,    0,    0,    0,    0, 0, 0,    0, 0,  0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), file.begin()));
  EXPECT_TRUE(std::all_of(file.begin() + 54, file.end(), [](uint8_t b) { return b == 0; }));
}

TEST(BmpFile, SizesFollowTheRows) {
  struct Row {
    const char* name;
    uint32_t width, height;
    uint16_t bits;
    uint32_t image_size;
  };
  // Rows are padded to a multiple of 4 bytes. 321 pixels of 16 bits take 642 bytes, padded to 644,
  // and two rows make 1288; 5 pixels of 24 bits take 15, padded to 16; 4 pixels take 12 and need
  // none.
  constexpr Row ROWS[] = {
      {"320 x 240 16-bit", 320, 240, 16, 153600},    {"640 x 480 24-bit", 640, 480, 24, 921600},
      {"odd 16-bit width padded", 321, 2, 16, 1288}, {"24-bit width 5 padded", 5, 3, 24, 48},
      {"24-bit width 4 unpadded", 4, 3, 24, 36},
  };
  for (const Row& row : ROWS) {
    const Picture picture = Sized(row.width, row.height, row.bits);
    const auto headers = BmpHeaders(picture);
    // The offsets count from the start of the file: file size at 2, width at 18, height at 22,
    // bits per pixel at 28 and image size at 34.
    EXPECT_EQ(base::LoadU32LE(&headers[2]), 54 + row.image_size) << row.name;
    EXPECT_EQ(base::LoadU32LE(&headers[18]), row.width) << row.name;
    EXPECT_EQ(base::LoadU32LE(&headers[22]), row.height) << row.name;
    EXPECT_EQ(base::LoadU16LE(&headers[28]), row.bits) << row.name;
    EXPECT_EQ(base::LoadU32LE(&headers[34]), row.image_size) << row.name;
    EXPECT_EQ(BmpFileBytes(picture).size(), 54 + row.image_size) << row.name;
  }
}

class BmpFileOnDisk : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time apart. A folder left
    // by an earlier run with the same id is removed first.
    m_dir = fs::temp_directory_path() / ("framegrab_bmp_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // A test that stops while the folder is write-protected would otherwise leave files that
    // remove_all cannot delete.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_dir);
  }
  fs::path m_dir;
};

TEST_F(BmpFileOnDisk, WritesTheFileAndReplacesAnOldOne) {
  const fs::path path = m_dir / "shot.bmp";
  ASSERT_TRUE(base::WriteFileAtomically(path.string(), std::vector<uint8_t>(10, 1)));
  Picture picture = Sized(3, 2, 16);
  // Three 16-bit pixels take 6 bytes, padded to 8, so two rows are 16 bytes. Distinct values would
  // show rows or bytes in the wrong place.
  for (size_t i = 0; i < 16; ++i) picture.pixels[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(WriteBmpFile(path.string(), picture));
  EXPECT_EQ(ReadAll(path), BmpFileBytes(picture));
  EXPECT_EQ(ReadAll(path).size(), 54u + 16u);
  // A single entry means that the temporary file is gone as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(BmpFileOnDisk, FailureKeepsTheOldFileAndSaysWhy) {
  const fs::path path = m_dir / "shot.bmp";
  const std::vector<uint8_t> old(10, 1);
  ASSERT_TRUE(base::WriteFileAtomically(path.string(), old));
  struct Row {
    const char* name;
    fs::path target;
    base::ErrorCode code;
  };
  const Row rows[] = {
      {"folder that does not exist", m_dir / "missing" / "shot.bmp", base::ErrorCode::Io},
      // Not a regular file: refused as reading refuses it.
      {"a folder in the way", m_dir, base::ErrorCode::BadFormat},
  };
  for (const Row& row : rows) {
    const auto status = WriteBmpFile(row.target.string(), InitialPicture());
    ASSERT_FALSE(status) << row.name;
    EXPECT_EQ(status.Failure().Code(), row.code) << row.name;
    EXPECT_NE(status.Failure().Message().find(row.target.string()), std::string::npos)
        << row.name << ": " << status.Failure().Message();
  }
  if (::geteuid() != 0) { // root writes anywhere
    // Without write permission on the folder no temporary file can be created beside the target,
    // although the old file itself is still writable.
    fs::permissions(m_dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(WriteBmpFile(path.string(), InitialPicture()));
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
  }
  // Checked once after all the failed saves, so damage or a leftover file from any of them shows
  // here.
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

} // namespace
} // namespace framegrab
