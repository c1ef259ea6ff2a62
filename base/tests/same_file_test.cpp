#include "base/same_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(SameFile, TellsOneFileByDeviceAndInode) {
  const fs::path dir = fs::temp_directory_path() / ("same_file_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.txt") << "a";
  std::ofstream(dir / "b.txt") << "a";
  fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
  fs::create_symlink("a.txt", dir / "soft.txt");
  const std::string a = (dir / "a.txt").string();
  struct Row {
    const char* name;
    std::string other;
    bool same;
  } rows[] = {
      {"itself", a, true},
      {"another spelling", (dir / "sub" / ".." / "." / "a.txt").string(), true},
      {"a hard link", (dir / "hard.txt").string(), true},
      {"a symbolic link", (dir / "soft.txt").string(), true},
      {"same content, another file", (dir / "b.txt").string(), false},
      {"a name not there yet", (dir / "c.txt").string(), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(base::IsSameFile(a, row.other), row.same) << row.name;
    const base::Status check = base::CheckOutputIsNotInput(a, row.other);
    EXPECT_EQ(check.Ok(), !row.same) << row.name;
    if (!check) {
      EXPECT_EQ(check.Failure().Code(), base::ErrorCode::SameFile) << row.name;
    }
  }
  fs::remove_all(dir);
}

} // namespace
