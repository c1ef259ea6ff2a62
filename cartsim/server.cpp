#include "cartsim/server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "cartsim/session.h"

namespace cartsim {

namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message) + ": " + std::strerror(errno);
  return false;
}

// Written to the wake pipe when a session ends and its place is free.
constexpr char PLACE_FREE = 2;

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

enum class Occupant : uint8_t { NotSocket, Stale, Live, Unknown };

// What the entry at `path` is: a socket nobody answers on (left by a run
// that ended without cleaning up) may be replaced, nothing else.
Occupant LookAt(const std::string& path, int* why) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    *why = errno;
    return Occupant::Unknown;
  }
  if (!S_ISSOCK(info.st_mode)) return Occupant::NotSocket;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = errno;
    return Occupant::Unknown;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  *why = errno;
  close(fd);
  // A full listen queue (EAGAIN) is a server that is there, too busy.
  if (connected || *why == EAGAIN || *why == EINPROGRESS) return Occupant::Live;
  return *why == ECONNREFUSED ? Occupant::Stale : Occupant::Unknown;
}

std::string WhyNotReplaced(const std::string& path, Occupant occupant, int why) {
  switch (occupant) {
  case Occupant::NotSocket:
    return path + " exists and is not a socket";
  case Occupant::Live:
    return "another cartsim is listening on " + path;
  case Occupant::Stale:
  case Occupant::Unknown:
    break;
  }
  return "cannot replace " + path + ": " + std::strerror(why);
}

} // namespace

Server::Server(Console& console) : m_console(console) {
  if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
}

Server::~Server() {
  Reap(true);
  for (int fd : m_listeners) close(fd);
  // Another program may have put its own socket there since: only ours goes.
  struct stat info {};
  if (!m_unix_path.empty() && lstat(m_unix_path.c_str(), &info) == 0 && info.st_dev == m_unix_device &&
      info.st_ino == m_unix_inode)
    unlink(m_unix_path.c_str());
  for (int fd : m_wake)
    if (fd >= 0) close(fd);
}

bool Server::ListenTcp(const std::string& host, uint16_t port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    if (error) *error = host + ": " + gai_strerror(rc);
    return false;
  }
  const bool beyond_loopback = !IsLoopback(found->ai_addr);
  if (beyond_loopback && !m_beyond_loopback_allowed) {
    freeaddrinfo(found);
    if (error)
      *error = host + " is reachable from other computers, and the link has no authentication; "
                      "--listen-beyond-loopback listens there all the same";
    return false;
  }
  const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  const int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const bool ok = fd >= 0 && bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
  freeaddrinfo(found);
  if (!ok) {
    if (fd >= 0) close(fd);
    return Fail(error, "cannot listen on " + host + ":" + service);
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  m_tcp_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  m_listeners.push_back(fd);
  m_listens_beyond_loopback = m_listens_beyond_loopback || beyond_loopback;
  return true;
}

bool Server::ListenUnix(const std::string& path, std::string* error) {
  // The socket is made in a private folder beside `path` (mode 0700), given
  // mode 0600 there, and only then moved into place: nobody else can ever
  // reach it with wider permissions.
  constexpr size_t PRIVATE_EXTRA = sizeof "/.cartsim-XXXXXX/s" - 1;
  const size_t longest = sizeof(sockaddr_un{}.sun_path) - 1 - PRIVATE_EXTRA;
  if (path.empty() || path.size() > longest || path.back() == '/') {
    if (error) *error = "socket path must be 1 to " + std::to_string(longest) + " characters: " + path;
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string private_folder = folder + ".cartsim-XXXXXX";
  if (!mkdtemp(private_folder.data())) return Fail(error, "cannot listen on " + path);
  const std::string made = private_folder + "/s";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, made.data(), made.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct stat mine {};
  bool ok = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            chmod(made.c_str(), 0600) == 0 && listen(fd, SOMAXCONN) == 0 && lstat(made.c_str(), &mine) == 0;
  std::string why = ok ? std::string() : "cannot listen on " + path;
  // Into place, replacing only a stale socket of an earlier run: a socket
  // that a server still answers on stays. The old entry is looked at, then
  // swapped into the private folder in one step and looked at again there,
  // so nothing put in its place between the look and the swap is lost.
  if (ok && renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    int reason = errno;
    Occupant occupant = reason == EEXIST ? LookAt(path, &reason) : Occupant::Unknown;
    if (reason != EEXIST && occupant == Occupant::Unknown) {
      ok = false;
      errno = reason;
    } else if (occupant != Occupant::Stale) {
      ok = false;
      if (error) *error = WhyNotReplaced(path, occupant, reason);
      why.clear();
    } else if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
      ok = false;
      why = "cannot replace " + path;
    } else if (occupant = LookAt(made, &reason); occupant != Occupant::Stale) {
      // Not ours to replace after all: put it back as it was.
      renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
      ok = false;
      if (error) *error = WhyNotReplaced(path, occupant, reason);
      why.clear();
    }
  }
  const int saved = errno;
  unlink(made.c_str()); // the stale socket, or ours after a failure
  rmdir(private_folder.c_str());
  if (!ok) {
    if (fd >= 0) close(fd);
    errno = saved;
    return why.empty() ? false : Fail(error, why);
  }
  m_unix_path = path;
  m_unix_device = mine.st_dev;
  m_unix_inode = mine.st_ino;
  m_listeners.push_back(fd);
  return true;
}

void Server::Run() {
  if (m_listeners.empty()) return;
  std::vector<pollfd> fds;
  for (int fd : m_listeners) fds.push_back({fd, POLLIN, 0});
  fds.push_back({m_wake[0], POLLIN, 0});
  while (!m_stopping) {
    // With the waiting line full, new connections stay in the system's
    // listen queue until a place comes free.
    const short listen_events = m_waiting_count < MAX_WAITING ? POLLIN : 0;
    for (size_t i = 0; i + 1 < fds.size(); ++i) fds[i].events = listen_events;
    const int n = poll(fds.data(), fds.size(), 1000);
    if (n < 0 && errno != EINTR) break;
    if (fds.back().revents & POLLIN) {
      char bytes[64];
      while (read(m_wake[0], bytes, sizeof bytes) > 0) {
      }
    }
    if (m_stopping) break;
    for (size_t i = 0; i + 1 < fds.size(); ++i)
      if (fds[i].revents & POLLIN) Accept(fds[i].fd);
    Reap(false);
  }
  Reap(true);
}

void Server::Stop() {
  m_stopping = true;
  Wake();
}

void Server::Wake() {
  if (m_wake[1] < 0) return;
  [[maybe_unused]] const ssize_t n = write(m_wake[1], &PLACE_FREE, 1);
}

void Server::Accept(int listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // fails harmlessly on Unix sockets
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(fd);
    m_waiting_count = m_waiting.size();
  }
  Reap(false); // serves it at once when a place is free
}

void Server::StartSession(int fd) {
  // The session owns a duplicate; the server keeps `fd` to shut the socket
  // down at Stop(), and closes it only after the session has ended.
  const int session_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (session_fd < 0) {
    close(fd);
    return;
  }
  SessionLimits limits;
  limits.idle_timeout_ms = m_idle_timeout_ms;
  limits.frame_deadline_ms = m_frame_deadline_ms;
  limits.place_wanted = [this] { return m_waiting_count > 0; };
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, session_fd, done, limits] {
    ServeConnection(m_console, session_fd, limits);
    *done = true;
    Wake();
  });
  m_connections.push_back({fd, std::move(thread), done});
}

void Server::DropConnections() {
  std::lock_guard lock(m_mutex);
  for (Connection& c : m_connections) shutdown(c.fd, SHUT_RDWR);
}

void Server::Reap(bool all) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    if (all) shutdown(it->fd, SHUT_RDWR);
    if (all || *it->done) {
      it->thread.join();
      close(it->fd);
      it = m_connections.erase(it);
    } else {
      ++it;
    }
  }
  if (all) {
    for (int fd : m_waiting) close(fd);
    m_waiting.clear();
  }
  while (!m_waiting.empty() && m_connections.size() < MAX_CONNECTIONS) {
    const int fd = m_waiting.front();
    m_waiting.pop_front();
    StartSession(fd);
  }
  m_waiting_count = m_waiting.size();
}

} // namespace cartsim
