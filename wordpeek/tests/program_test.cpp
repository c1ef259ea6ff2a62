// The wordpeek program without a display: loading failures are printed on
// standard error and the program ends before opening any window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "wordpeek/tests/image_builder.h"

namespace wordpeek {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Stays -1 when the program was not started or did not exit normally; real exit codes run from 0
  // to 255.
  int status = -1;
  std::string error_output;
};

// Runs the program with `arguments` and an environment without a display;
// `display`, when given, names one nobody serves.
Outcome RunWithoutDisplay(const std::vector<std::string>& arguments, const char* display = nullptr) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  pid_t pid = ::fork();
  // The child sends its standard error into the pipe and replaces itself with the program. If that
  // fails it exits with 127, which cannot be mistaken for the expected 1.
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    if (display) ::setenv("DISPLAY", display, 1);
    // execv wants non-const pointers but leaves the strings alone. The list must end with a null
    // pointer.
    std::vector<char*> argv{const_cast<char*>(WORDPEEK_BINARY)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(WORDPEEK_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  Outcome outcome;
  char buffer[256];
  // The read returns 0 once every write end is closed, which is why the parent closed its own copy
  // first. Waiting for the child before reading could block both sides if the output filled the
  // pipe.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    outcome.error_output.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A process ended by a signal, as after an abort, gives -1 and so fails the check for 1.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(WordpeekProgram, ReportsOnStandardErrorWithoutADisplay) {
  fs::path dir = fs::temp_directory_path() / ("wordpeek_program_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  // mkfifo fails on an existing name, so a leftover pipe has to go first.
  fs::remove(dir / "pipe.bin");
  ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
  auto short_image = test::ImageBuilder().Bytes();
  short_image.pop_back();
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // The write calls run while the table is built, so the files exist before the first launch. In
  // the last row the dash before the path is dropped, the image loads, and the missing display is
  // what ends the program.
  const Row rows[] = {
      {"no name", {}, "Usage: wordpeek <game-imagedata>\n"},
      {"missing file", {(dir / "missing.bin").string()}, "File not found!       \n"},
      {"131071 bytes", {write("short.bin", short_image)}, "Cant find image data of accompaniment!  \n"},
      {"a pipe nobody writes to", {(dir / "pipe.bin").string()}, "Error reading file! \n"},
      {"a device without end", {"/dev/zero"}, "Error reading file! \n"},
      {"good image, option dash dropped",
       {"-" + write("good.bin", test::ImageBuilder().Bytes())},
       "wordpeek: no display to open the window on\n"},
  };
  for (const Row& row : rows) {
    Outcome outcome = RunWithoutDisplay(row.arguments);
    EXPECT_EQ(outcome.status, 1) << row.name;
    EXPECT_EQ(outcome.error_output, row.expected) << row.name;
  }
  // A display that is named but that nothing serves is no display either
  // (Qt would end the process with an abort).
  if (!fs::exists("/tmp/.X11-unix/X7431")) {
    for (const Row& row : rows) {
      // The expected texts are the same as without a display: a bad image is reported as such even
      // though the display is unusable too.
      Outcome outcome = RunWithoutDisplay(row.arguments, ":7431");
      EXPECT_EQ(outcome.status, 1) << row.name << " on a stale display";
      EXPECT_EQ(outcome.error_output, row.expected) << row.name << " on a stale display";
    }
  }
  fs::remove_all(dir);
}

} // namespace
} // namespace wordpeek
