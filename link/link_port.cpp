#include "link/link_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "cartsim/console.h"
#include "cartsim/default_console.h"
#include "cartsim/session.h"

namespace comms {

void LinkPort::SetPending(const PortSettings& settings) {
  std::lock_guard lock(m_mutex);
  m_pending = settings;
}

void LinkPort::SetPendingConsole(std::shared_ptr<cartsim::Console> console) {
  std::lock_guard lock(m_mutex);
  m_pending_console = std::move(console);
}

PortSettings LinkPort::Settings() {
  std::lock_guard lock(m_mutex);
  return m_pending ? *m_pending : m_settings;
}

bool LinkPort::TakePending() {
  std::lock_guard lock(m_mutex);
  bool changed = false;
  if (m_pending) {
    m_settings = *m_pending;
    m_pending.reset();
    changed = true;
  }
  if (m_pending_console) {
    m_console = std::move(m_pending_console);
    changed = true;
  }
  return changed;
}

bool LinkPort::Open(uint32_t timeout_ms) {
  Close();
  TakePending();
  m_error.clear();
  switch (m_settings.transport) {
  case Transport::Tcp:
    return OpenTcp(timeout_ms);
  case Transport::Unix:
    return OpenUnix();
  case Transport::BuiltIn:
    break;
  }
  return OpenBuiltIn();
}

void LinkPort::Close() {
  m_channel.Close();
  if (m_firmware.joinable()) m_firmware.join();
}

bool LinkPort::OpenBuiltIn() {
  if (!m_console) {
    auto built = cartsim::BuildDefaultConsole(cartsim::ConsoleOptions{});
    if (!built) {
      m_error = built.Failure().Message();
      return false;
    }
    m_console = std::move(*built);
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    m_error = std::string("cannot make the built-in link: ") + std::strerror(errno);
    return false;
  }
  m_channel.Attach(fds[0]);
  m_firmware = std::thread([console = m_console, fd = fds[1]] { cartsim::ServeConnection(*console, fd); });
  return true;
}

bool LinkPort::OpenTcp(uint32_t timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(m_settings.tcp_port);
  if (const int rc = getaddrinfo(m_settings.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    m_error = m_settings.host + ": " + gai_strerror(rc);
    return false;
  }
  std::string reason = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      reason = std::strerror(errno);
      continue;
    }
    bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!connected && errno != EINPROGRESS) reason = std::strerror(errno);
    if (!connected && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      const int wait_ms = static_cast<int>(std::min<uint32_t>(timeout_ms, 60000));
      if (poll(&p, 1, wait_ms) != 1) {
        reason = "no answer within " + std::to_string(wait_ms) + " ms";
      } else {
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        if (!connected) reason = std::strerror(error);
      }
    }
    if (!connected) {
      close(fd);
      continue;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_channel.Attach(fd);
    freeaddrinfo(found);
    m_error.clear();
    return true;
  }
  freeaddrinfo(found);
  m_error = "cannot connect to " + m_settings.host + ":" + service + ": " + reason;
  return false;
}

bool LinkPort::OpenUnix() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (m_settings.socket_path.size() >= sizeof address.sun_path) {
    m_error = "socket path too long: " + m_settings.socket_path;
    return false;
  }
  std::memcpy(address.sun_path, m_settings.socket_path.data(), m_settings.socket_path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    m_error = "cannot connect to " + m_settings.socket_path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  m_channel.Attach(fd);
  return true;
}

} // namespace comms
