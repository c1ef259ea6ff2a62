#include "base/file_io.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("file_io_test_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
  }
  fs::path m_dir;
};

TEST_F(FileIoTest, CommitReplacesOldContent) {
  std::string path = (m_dir / "out.bin").string();
  const uint8_t old_bytes[] = {9, 9, 9, 9};
  ASSERT_TRUE(base::WriteFileAtomically(path, old_bytes));
  std::vector<uint8_t> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  base::AtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write(std::span(big).first(10)));
  ASSERT_TRUE(file.Write(std::span(big).subspan(10)));
  // Until the commit the old file is untouched.
  EXPECT_EQ(*base::ReadWholeFile(path, 100), std::vector<uint8_t>(old_bytes, old_bytes + 4));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(*base::ReadWholeFile(path, big.size()), big);
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, AbandonedWriteLeavesTargetAndNoTemporary) {
  std::string path = (m_dir / "keep.bin").string();
  const uint8_t old_bytes[] = {1, 2, 3};
  ASSERT_TRUE(base::WriteFileAtomically(path, old_bytes));
  {
    base::AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    const uint8_t junk[] = {7};
    ASSERT_TRUE(file.Write(junk));
  }
  EXPECT_EQ(*base::ReadWholeFile(path, 100), std::vector<uint8_t>(old_bytes, old_bytes + 3));
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, ErrorsAreReported) {
  const auto missing = base::ReadWholeFile((m_dir / "missing").string(), 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Failure().Code(), base::ErrorCode::NotFound);
  EXPECT_NE(missing.Failure().Message().find("cannot open"), std::string::npos);
  const uint8_t bytes[] = {1, 2, 3};
  std::string path = (m_dir / "three").string();
  ASSERT_TRUE(base::WriteFileAtomically(path, bytes));
  const auto large = base::ReadWholeFile(path, 2);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.Failure().Code(), base::ErrorCode::TooLarge);
  EXPECT_NE(large.Failure().Message().find("larger than 2"), std::string::npos);
  const base::Status no_folder = base::WriteFileAtomically((m_dir / "no_such_dir" / "x").string(), bytes);
  ASSERT_FALSE(no_folder);
  EXPECT_FALSE(no_folder.Failure().Message().empty());
}

TEST_F(FileIoTest, ReadsOnlyRegularFiles) {
  // A pipe without a writer: opening or reading it would wait for ever.
  const std::string pipe = (m_dir / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Row {
    std::string path;
    const char* found;
  } rows[] = {
      {pipe, "found a pipe (FIFO)"},
      {"/dev/zero", "found a character device"},
      {m_dir.string(), "found a folder"},
  };
  for (const Row& row : rows) {
    const auto read = base::ReadWholeFile(row.path, 1 << 20);
    ASSERT_FALSE(read) << row.path;
    EXPECT_EQ(read.Failure().Code(), base::ErrorCode::BadFormat) << row.path;
    EXPECT_EQ(read.Failure().Message(), row.path + ": expected a regular file, " + row.found);
  }
  // The limit itself is allowed, one byte more is not.
  const std::vector<uint8_t> bytes(100, 7);
  const std::string path = (m_dir / "hundred").string();
  ASSERT_TRUE(base::WriteFileAtomically(path, bytes));
  EXPECT_EQ(*base::ReadWholeFile(path, 100), bytes);
  const auto large = base::ReadWholeFile(path, 99);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.Failure().Code(), base::ErrorCode::TooLarge);
}

TEST_F(FileIoTest, ThroughALinkTheFileItLeadsToIsReplaced) {
  const uint8_t old_bytes[] = {1, 2};
  const uint8_t new_bytes[] = {3, 4, 5};
  fs::create_directories(m_dir / "saves");
  const fs::path save = m_dir / "saves" / "game.mxd";
  ASSERT_TRUE(base::WriteFileAtomically(save.string(), old_bytes));
  ::chmod(save.c_str(), 0640);
  // A relative link, and a link to that link: both are followed.
  fs::create_symlink("saves/game.mxd", m_dir / "link.mxd");
  fs::create_symlink(m_dir / "link.mxd", m_dir / "link2.mxd");
  for (const char* name : {"link.mxd", "link2.mxd"}) {
    ASSERT_TRUE(base::WriteFileAtomically((m_dir / name).string(), new_bytes)) << name;
    EXPECT_TRUE(fs::is_symlink(m_dir / name)) << name;
    EXPECT_EQ(*base::ReadWholeFile(save.string(), 10), std::vector<uint8_t>(new_bytes, new_bytes + 3));
    EXPECT_EQ(fs::status(save).permissions() & fs::perms::all, fs::perms(0640)) << name;
  }
  // A link to a file that does not exist yet makes it there.
  fs::create_symlink("saves/new.mxd", m_dir / "dangling.mxd");
  ASSERT_TRUE(base::WriteFileAtomically((m_dir / "dangling.mxd").string(), new_bytes));
  EXPECT_TRUE(fs::is_symlink(m_dir / "dangling.mxd"));
  EXPECT_EQ(*base::ReadWholeFile((m_dir / "saves" / "new.mxd").string(), 10),
            std::vector<uint8_t>(new_bytes, new_bytes + 3));
  // Links in a circle lead nowhere.
  fs::create_symlink("loop.b", m_dir / "loop.a");
  fs::create_symlink("loop.a", m_dir / "loop.b");
  const base::Status loop = base::WriteFileAtomically((m_dir / "loop.a").string(), new_bytes);
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.Failure().Code(), base::ErrorCode::Io);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "saves"), fs::directory_iterator()), 2)
      << "no temporary left";
}

} // namespace
