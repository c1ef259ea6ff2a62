#include "cartctl/core/output_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cartctl {
namespace {

namespace fs = std::filesystem;

// Every command that writes a file, pointed at a card file behind the
// built-in cartridge by one spelling or another, and commands that only
// read one.
TEST(OutputCheck, NoCommandWritesOverACardFile) {
  const fs::path dir = fs::temp_directory_path() / ("output_check_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "card0.mcr") << "card 0";
  std::ofstream(dir / "card1.gme") << "card 1";
  std::ofstream(dir / "other.mcr") << "card 0";
  fs::create_hard_link(dir / "card0.mcr", dir / "hard.mcr");
  fs::create_symlink("card1.gme", dir / "soft.png");
  const std::array<std::string, 2> cards = {(dir / "card0.mcr").string(), (dir / "card1.gme").string()};

  struct Row {
    const char* line; // FILE stands for `file` below
    const char* file; // inside the test's folder
    int slot;         // the card file it is, or -1: allowed
  };
  constexpr Row ROWS[] = {
      {"card get 0 FILE", "card0.mcr", 0},          {"--slot 1 card icon 2 FILE", "card1.gme", 1},
      {"card dump FILE", "sub/../card0.mcr", 0},    {"sound dump FILE", "hard.mcr", 0},
      {"sound get 1010 FILE --force", "card0.mcr", 0},      {"frame grab FILE", "soft.png", 1},
      {"pocket rom FILE --slot 1", "card1.gme", 1}, {"card dump FILE", "other.mcr", -1},
      {"card get 0 FILE", "new.mcr", -1},           {"card restore FILE", "card0.mcr", -1},
      {"card put FILE", "card1.gme", -1},
  };
  for (const Row& row : ROWS) {
    std::string line = row.line;
    line.replace(line.find("FILE"), 4, (dir / row.file).string());
    std::istringstream words(line);
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    const auto invocation = ParseInvocation(args);
    ASSERT_TRUE(invocation.Ok()) << row.line << ": " << invocation.Failure().Message();
    const base::Status checked = CheckOutputIsNoCardFile(*invocation, cards);
    EXPECT_EQ(checked.Ok(), row.slot < 0) << row.line << " " << row.file;
    if (!checked) {
      EXPECT_EQ(checked.Failure().Code(), base::ErrorCode::SameFile) << row.line << " " << row.file;
      EXPECT_NE(checked.Failure().Message().find("card file of slot " + std::to_string(row.slot)),
                std::string::npos)
          << checked.Failure().Message();
    }
    // Without card files (a server's cards are not on this machine) every
    // name goes.
    EXPECT_TRUE(CheckOutputIsNoCardFile(*invocation, std::array<std::string, 2>{}).Ok()) << row.line;
  }
  fs::remove_all(dir);
}

} // namespace
} // namespace cartctl
