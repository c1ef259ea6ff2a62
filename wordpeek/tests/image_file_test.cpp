/*
 * Checks loading a card image from disk and writing it back, on real files in a directory made for
 * each test. Opening must name the right failure for each kind of bad path or content. The write
 * tests change the image through the span that Image() returns, call WriteBack, and then compare
 * the file with memory and count the directory's entries to find leftovers. A failed write must
 * keep the changed image in memory.
 */
#include "wordpeek/core/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "base/file_io.h"
#include "wordpeek/core/word_image.h"
#include "wordpeek/tests/image_builder.h"

namespace wordpeek {
namespace {

namespace fs = std::filesystem;
using test::ImageBuilder;

// Gives each test an empty directory of its own. Two tests count its entries, so a helper that put
// further files there would break them.
class WordpeekImageFile : public ::testing::Test {
public: // the rows below reach these
  void SetUp() override {
    // The process id and the test name keep runs that go on at the same time apart.
    m_dir = fs::temp_directory_path() / ("wordpeek_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // Errors are ignored because a test may already have removed the directory. Owner access is
    // restored first, since a directory without it could not be emptied.
    std::error_code ignored;
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_dir, ignored);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (m_dir / name).string();
    // The stream is a temporary that closes at the end of the statement, so the bytes have left
    // its buffer before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::vector<uint8_t> Read(const std::string& path) { return base::ReadWholeFile(path, 1 << 20).Value(); }

  fs::path m_dir;
};

TEST_F(WordpeekImageFile, LoadingFailuresInOrder) {
  struct Row {
    const char* name;
    std::function<std::string(WordpeekImageFile&)> make; // returns the name to open
    LoadError expected;
  };
  const Row rows[] = {
      {"no name", [](WordpeekImageFile&) { return std::string(); }, LoadError::Usage},
      {"missing", [](WordpeekImageFile& t) { return (t.m_dir / "missing.bin").string(); },
       LoadError::NotFound},
      {"directory", [](WordpeekImageFile& t) { return t.m_dir.string(); }, LoadError::NotFound},
      {"read-only image",
       [](WordpeekImageFile& t) {
         // Mode 0444 still allows reading; the row shows that an image without write permission is
         // not opened at all.
         std::string path = t.Write("ro.bin", ImageBuilder().Bytes());
         ::chmod(path.c_str(), 0444);
         return path;
       },
       LoadError::NotFound},
      {"pipe",
       [](WordpeekImageFile& t) {
         // Nothing ever writes to this pipe, so an Open that waited for a writer or for data would
         // hang the test.
         std::string path = (t.m_dir / "pipe").string();
         ::mkfifo(path.c_str(), 0644);
         return path;
       },
       LoadError::ReadError},
      {"131071 bytes, marker present",
       [](WordpeekImageFile& t) {
         auto bytes = ImageBuilder().Bytes();
         // The marker at 0x2004 is untouched, so it is the length alone that must lead to the
         // refusal.
         bytes.pop_back();
         return t.Write("short.bin", bytes);
       },
       LoadError::NotImage},
      {"131073 bytes, marker present",
       [](WordpeekImageFile& t) {
         auto bytes = ImageBuilder().Bytes();
         bytes.push_back(0);
         return t.Write("long.bin", bytes);
       },
       LoadError::NotImage},
      {"empty file", [](WordpeekImageFile& t) { return t.Write("empty.bin", {}); }, LoadError::NotImage},
      {"marker mismatch",
       [](WordpeekImageFile& t) {
         // Replaces just the first marker byte, 'C', by 'c': the length is right, and a comparison
         // that ignored case would wrongly accept it.
         return t.Write("other.bin", ImageBuilder().Put(MARKER_OFFSET, {'c'}).Bytes());
       },
       LoadError::NotImage},
      {"good image", [](WordpeekImageFile& t) { return t.Write("good.bin", ImageBuilder().Bytes()); },
       LoadError::None},
  };
  for (const Row& row : rows) {
    ImageFile file;
    EXPECT_EQ(file.Open(row.make(*this)), row.expected) << row.name;
    // After a failed load there must be no image at all, not a partial one: 0 bytes even for the
    // file with 131071.
    EXPECT_EQ(file.Image().size(), row.expected == LoadError::None ? IMAGE_SIZE : 0u) << row.name;
  }
}

TEST(WordpeekImageFileMessages, TextsAreExact) {
  EXPECT_EQ(LoadErrorMessage(LoadError::None), "");
  EXPECT_EQ(LoadErrorMessage(LoadError::Usage), "Usage: wordpeek <game-imagedata>");
  // The trailing blanks are part of the message, so trimming them fails the test.
  EXPECT_EQ(LoadErrorMessage(LoadError::NotFound), "File not found!       ");
  EXPECT_EQ(LoadErrorMessage(LoadError::ReadError), "Error reading file! ");
  EXPECT_EQ(LoadErrorMessage(LoadError::NotImage), "Cant find image data of accompaniment!  ");
}

TEST_F(WordpeekImageFile, WriteBackReplacesTheWholeFileAndKeepsWorking) {
  auto before = ImageBuilder().Record(0, {0x51}).Record(1, {0x52}).Record(2, {0x53}).Bytes();
  std::string path = Write("card.bin", before);
  ::chmod(path.c_str(), 0640);
  // The image is opened through a symbolic link. WriteBack must reach the file behind it, and the
  // link must still be a link afterwards.
  std::string link = (m_dir / "link.bin").string();
  fs::create_symlink(path, link);

  ImageFile file;
  ASSERT_EQ(file.Open(link), LoadError::None);
  // Unchanged image: still all 131072 bytes.
  ASSERT_TRUE(file.WriteBack());
  EXPECT_TRUE(Read(path) == before);

  ASSERT_TRUE(ClearWord(file.Image(), 0));
  ASSERT_TRUE(file.WriteBack());
  // Index 0 now means record 1, because record 0 is no longer listed. The second save also shows
  // that the object stays usable after the first.
  ASSERT_TRUE(ClearWord(file.Image(), 0));
  ASSERT_TRUE(file.WriteBack());

  auto saved = Read(path);
  EXPECT_TRUE(saved == std::vector<uint8_t>(file.Image().begin(), file.Image().end()));
  EXPECT_EQ(WordList(saved).size(), 1u);
  EXPECT_TRUE(fs::is_symlink(link));
  // The mode set before opening must survive the save, even if the data arrives in a new file.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  // The two entries are card.bin and link.bin.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2) << "temporary left";
}

TEST_F(WordpeekImageFile, FailedWriteBackIsReportedAndLeavesNoHalfFile) {
  struct Row {
    const char* name;
    // Runs between Open and WriteBack, so that loading succeeds and it is the write that fails.
    std::function<void(const fs::path& dir, const std::string& path)> sabotage;
    base::ErrorCode code;
  };
  const Row rows[] = {
      {"folder gone", [](const fs::path& dir, const std::string&) { fs::remove_all(dir); },
       base::ErrorCode::Io},
      // Not a regular file: refused as reading refuses it.
      {"image replaced by a folder",
       [](const fs::path&, const std::string& path) {
         fs::remove(path);
         // The subfolder makes the replacement a directory that is not empty, which a plain remove
         // could not delete.
         fs::create_directories(fs::path(path) / "keep");
       },
       base::ErrorCode::BadFormat},
  };
  for (const Row& row : rows) {
    // The directory is made again for each row, because the previous pass ended by removing it.
    fs::create_directories(m_dir);
    std::string path = Write("card.bin", ImageBuilder().Record(0, {0x51}).Bytes());
    ImageFile file;
    ASSERT_EQ(file.Open(path), LoadError::None) << row.name;
    row.sabotage(m_dir, path);
    ClearWord(file.Image(), 0);
    const base::Status written = file.WriteBack();
    ASSERT_FALSE(written) << row.name;
    EXPECT_EQ(written.Failure().Code(), row.code) << row.name;
    EXPECT_FALSE(written.Failure().Message().empty()) << row.name;
    EXPECT_TRUE(WordList(file.Image()).empty()) << row.name << ": the image in memory is kept";
    // With the folder gone there is nothing to inspect. In the other row the single entry left
    // must be the folder that took the place of card.bin, so no temporary file remains.
    if (fs::exists(m_dir)) {
      EXPECT_TRUE(fs::is_directory(path)) << row.name;
      EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << row.name;
    }
    fs::remove_all(m_dir);
  }
}

} // namespace
} // namespace wordpeek
