#include "platform/display_probe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The X connection is made in a child process: a connection that hangs
// (a display over the network that never answers, a server that accepts and
// then says nothing) cannot be cut short inside this process, and a child
// can simply be ended when the time is up.
bool XDisplayAnswers(const std::string& display, std::chrono::milliseconds limit) {
  if (display.empty()) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
    const bool ok = xcb_connection_has_error(connection) == 0;
    ::_exit(ok ? 0 : 1); // the connection goes with the process
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

// A compositor listens on a Unix socket; one that accepts is there.
bool WaylandAnswers(const DisplayEnvironment& environment) {
  std::string path = environment.wayland_display.empty() ? "wayland-0" : environment.wayland_display;
  if (path.front() != '/') {
    if (environment.runtime_dir.empty()) return false;
    path = environment.runtime_dir + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  // Non-blocking: a compositor whose queue is full does not hold us up.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool PluginShows(std::string_view entry, const DisplayEnvironment& environment,
                 std::chrono::milliseconds limit) {
  const std::string_view name = entry.substr(0, entry.find(':'));
  if (name.empty() || name == "offscreen" || name == "minimal") return false;
  if (name == "xcb") return XDisplayAnswers(environment.x_display, limit);
  if (name.starts_with("wayland")) return WaylandAnswers(environment);
  return true;
}

} // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
  return {Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"), Environment("WAYLAND_DISPLAY"),
          Environment("XDG_RUNTIME_DIR"), Environment("XDG_SESSION_TYPE")};
}

bool ProbeDisplay(const DisplayEnvironment& environment, std::chrono::milliseconds limit) {
  if (!environment.qpa_platform.empty()) {
    std::string_view rest = environment.qpa_platform;
    for (;;) {
      const size_t end = rest.find(';');
      if (PluginShows(rest.substr(0, end), environment, limit)) return true;
      if (end == std::string_view::npos) return false;
      rest.remove_prefix(end + 1);
    }
  }
  const bool wayland_session = !environment.wayland_display.empty() || environment.session_type == "wayland";
  if (wayland_session && WaylandAnswers(environment)) return true;
  return XDisplayAnswers(environment.x_display, limit);
}

bool HasDisplay() { return ProbeDisplay(DisplayEnvironment::FromProcess()); }

bool CanOpenWindows(const DisplayEnvironment& environment, std::chrono::milliseconds limit) {
  const std::string_view first =
      std::string_view(environment.qpa_platform).substr(0, environment.qpa_platform.find(';'));
  const std::string_view name = first.substr(0, first.find(':'));
  if (name == "offscreen" || name == "minimal") return true;
  return ProbeDisplay(environment, limit);
}

bool CanOpenWindows() { return CanOpenWindows(DisplayEnvironment::FromProcess()); }

} // namespace platform
