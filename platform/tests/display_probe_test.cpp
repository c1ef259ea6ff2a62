// The display probe against fake displays made here: an X display nobody
// serves, one that accepts and never answers, a Wayland socket, and a real
// X server when one is installed.

#include "platform/display_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using platform::DisplayEnvironment;
using platform::ProbeDisplay;

namespace fs = std::filesystem;

// A listening Unix socket, at a path or (name starting with '\0') in the
// abstract namespace, where X clients look first.
class FakeServer {
public:
  explicit FakeServer(const std::string& name, bool listening = true) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
           (!listening || ::listen(m_fd, 4) == 0);
  }
  ~FakeServer() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Ok() const { return m_ok; }

private:
  int m_fd = -1;
  bool m_ok = false;
};

// An X display number whose abstract socket this test holds, so that no
// X server started meanwhile can take it.
struct HeldDisplay {
  std::string name;
  std::unique_ptr<FakeServer> socket;
};

HeldDisplay HoldDisplay(bool listening) {
  for (int number = 6000 + ::getpid() % 1000; number < 9000; ++number) {
    if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
    auto socket = std::make_unique<FakeServer>(
        std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number), listening);
    if (socket->Ok()) return {":" + std::to_string(number), std::move(socket)};
  }
  return {};
}

class DisplayProbe : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("display_probe_test_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(DisplayProbe, FollowsThePlatformQtWouldPick) {
  // A bound socket that does not listen: the X display is stale.
  HeldDisplay stale = HoldDisplay(false);
  ASSERT_FALSE(stale.name.empty());
  FakeServer compositor((m_dir / "wayland-7").string());
  ASSERT_TRUE(compositor.Ok());
  const std::string runtime = m_dir.string();
  struct Row {
    const char* name;
    DisplayEnvironment environment;
    bool shows;
  } rows[] = {
      {"nothing set", {}, false},
      {"stale X display", {"", stale.name, "", runtime, ""}, false},
      {"stale X display named for xcb", {"xcb", stale.name, "", runtime, ""}, false},
      {"offscreen shows nobody", {"offscreen", stale.name, "wayland-7", runtime, ""}, false},
      {"minimal with options", {"minimal:enable_fonts", "", "", runtime, ""}, false},
      {"Wayland compositor", {"", "", "wayland-7", runtime, ""}, true},
      {"Wayland compositor by path", {"", "", (m_dir / "wayland-7").string(), "", ""}, true},
      {"no compositor there", {"", "", "wayland-8", runtime, ""}, false},
      {"Wayland session, default socket name", {"", "", "", runtime, "wayland"}, false},
      {"wayland plugin named", {"wayland", stale.name, "wayland-7", runtime, ""}, true},
      {"xcb named, Wayland ignored", {"xcb", stale.name, "wayland-7", runtime, ""}, false},
      {"second of a list", {"offscreen;wayland", "", "wayland-7", runtime, ""}, true},
      {"a list of none", {"wayland;xcb", stale.name, "wayland-8", runtime, ""}, false},
      {"another plugin is taken at its word", {"vnc", "", "", "", ""}, true},
  };
  for (const Row& row : rows) EXPECT_EQ(ProbeDisplay(row.environment, 500ms), row.shows) << row.name;
}

TEST_F(DisplayProbe, WindowsOpenOffscreenButNeverOnAStaleDisplay) {
  HeldDisplay stale = HoldDisplay(false);
  ASSERT_FALSE(stale.name.empty());
  struct Row {
    const char* name;
    DisplayEnvironment environment;
    bool opens;
  } rows[] = {
      {"nothing set", {}, false},
      {"stale X display", {"", stale.name, "", "", ""}, false},
      {"offscreen", {"offscreen", stale.name, "", "", ""}, true},
      {"minimal with options", {"minimal:enable_fonts", "", "", "", ""}, true},
      {"offscreen only second", {"xcb;offscreen", stale.name, "", "", ""}, false},
      {"another plugin is taken at its word", {"vnc", "", "", "", ""}, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(platform::CanOpenWindows(row.environment, 500ms), row.opens) << row.name;
}

TEST_F(DisplayProbe, AnXDisplayThatNeverAnswersIsNone) {
  // Accepts the connection, then says nothing: only the time limit ends it.
  HeldDisplay silent = HoldDisplay(true);
  ASSERT_FALSE(silent.name.empty());
  EXPECT_FALSE(ProbeDisplay({"", silent.name, "", "", ""}, 300ms));
  // A host that does not answer at all (an address kept for documentation).
  EXPECT_FALSE(ProbeDisplay({"xcb", "192.0.2.1:0", "", "", ""}, 300ms));
}

TEST_F(DisplayProbe, ARealXServerIsADisplay) {
  const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
  const char* xvfb = nullptr;
  for (const char* path : candidates)
    if (::access(path, X_OK) == 0) xvfb = path;
  if (!xvfb) GTEST_SKIP() << "no Xvfb here";
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const pid_t server = ::fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    // Xvfb picks a free display and writes its number on the pipe.
    ::dup2(pipe_fds[1], 3);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDERR_FILENO);
    ::execl(xvfb, xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "64x64x24",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string number;
  char c = 0;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_fds[0]);
  if (!number.empty()) {
    EXPECT_TRUE(ProbeDisplay({"", ":" + number, "", "", ""}, 10s));
    EXPECT_TRUE(ProbeDisplay({"xcb", ":" + number, "", "", ""}, 10s));
    EXPECT_FALSE(ProbeDisplay({"offscreen", ":" + number, "", "", ""}, 10s));
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
}

} // namespace
