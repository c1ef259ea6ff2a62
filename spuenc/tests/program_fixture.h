#pragma once

// The fixture of the tests that run the real spuenc binary: a scratch folder
// of the test suite's own, a shell command run in it (its exit status and
// everything it printed), and files written and read there.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_io.h"

namespace spuenc_test {

struct RunResult {
  int status; // the process exit status, 0..255
  std::string output;
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    m_dir = std::filesystem::temp_directory_path() / (suite + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // Runs `command_line` with the shell in the scratch folder.
  RunResult Shell(const std::string& command_line) {
    const std::string command = "cd '" + m_dir.string() + "' && " + command_line + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WEXITSTATUS(status), output};
  }
  RunResult Spuenc(const std::string& args) { return Shell("'" SPUENC_BINARY "' " + args); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(base::WriteFileAtomically((m_dir / name).string(), bytes));
  }
  std::vector<uint8_t> Read(const std::string& name) {
    auto bytes = base::ReadWholeFile((m_dir / name).string(), 1 << 28);
    return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(m_dir / name); }

  std::filesystem::path m_dir;
};

} // namespace spuenc_test
