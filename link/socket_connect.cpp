/*
 * Opens a stream socket to a TCP host or a Unix socket path and returns it connected, or returns
 * -1 with the reason in words. The deadline is fixed on entry, and the waits that follow use only
 * what is left of it. For TCP, the host is first resolved to a list of addresses, which are tried
 * in turn; for a Unix socket, a full queue is retried and the server's user is checked before the
 * descriptor is handed over. The caller owns a returned descriptor; those of failed attempts are
 * closed here.
 */
#include "link/socket_connect.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace comms {
namespace {

using Clock = std::chrono::steady_clock;

// A copy of one getaddrinfo result, with room for an address of either family, so that the list
// can be freed before connecting starts.
struct Address {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// What a look-up thread hands back; shared, so that a thread still asking
// after the caller gave up writes into memory that is still there.
struct Lookup {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  int rc = 0;
  std::vector<Address> addresses;
};

void Resolve(const std::string& host, const std::string& service, int flags, Lookup& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  std::vector<Address> addresses;
  for (addrinfo* a = rc == 0 ? found : nullptr; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address address{a->ai_family, a->ai_socktype, a->ai_protocol, {}, a->ai_addrlen};
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    addresses.push_back(address);
  }
  if (found) freeaddrinfo(found);
  // Taken only once getaddrinfo has returned. Held during the call, it would keep the waiting
  // caller from getting the mutex back at its deadline.
  std::lock_guard lock(out.mutex);
  out.rc = rc;
  out.addresses = std::move(addresses);
  out.done = true;
  out.finished.notify_all();
}

// Gives 0 once the deadline has passed, never a negative number, which poll would take as a wait
// without limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

// A numeric address is read at once; a name is looked up on a thread of its
// own, which is left to finish alone when the deadline passes first
// (getaddrinfo cannot be stopped).
bool LookUp(const std::string& host, uint16_t port, Clock::time_point deadline,
            std::vector<Address>& addresses, std::string& error) {
  const std::string service = std::to_string(port);
  // AI_NUMERICHOST rules out asking a name service, so this runs on the caller's thread. Any
  // failure here leads on to the look-up by name.
  Lookup numeric;
  Resolve(host, service, AI_NUMERICSERV | AI_NUMERICHOST, numeric);
  if (numeric.rc == 0) {
    addresses = std::move(numeric.addresses);
    return true;
  }
  auto lookup = std::make_shared<Lookup>();
  try {
    // The thread holds its own copies of the strings, since the caller's may be gone before it
    // ends.
    std::thread([lookup, host, service] { Resolve(host, service, AI_NUMERICSERV, *lookup); }).detach();
  } catch (const std::system_error&) {
    error = host + ": cannot start the name look-up";
    return false;
  }
  std::unique_lock lock(lookup->mutex);
  // Testing `done` covers a look-up that finished before this wait began, whose notification
  // nobody heard, as well as spurious wake-ups.
  if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
    error = host + ": no answer from the name service within the time-out";
    return false;
  }
  if (lookup->rc != 0) {
    error = host + ": " + gai_strerror(lookup->rc);
    return false;
  }
  addresses = std::move(lookup->addresses);
  return true;
}

// Waits for a non-blocking connect under way; true once it has succeeded.
bool FinishConnect(int fd, Clock::time_point deadline, std::string& reason) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, MillisecondsLeft(deadline));
    // The next round works out the time left anew, so repeated signals cannot stretch the wait.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = "no answer within the time-out";
      return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect makes the socket writable too, so poll alone proves nothing; a refused
    // connection shows up here as ECONNREFUSED.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) reason = std::strerror(error);
    return error == 0;
  }
}

// Whether the server at the other end of the connected Unix socket `fd`
// runs as `user` or as root.
bool ServedBy(int fd, uid_t user, std::string& reason) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    reason = std::string("cannot tell which user runs the server: ") + std::strerror(errno);
    return false;
  }
  if (peer.uid == 0 || peer.uid == user) return true;
  reason = "the server there runs as user " + std::to_string(peer.uid) + ", not as you (user " +
           std::to_string(user) + "), and is not talked to";
  return false;
}

} // namespace

int ConnectTcp(const std::string& host, uint16_t port, uint32_t timeout_ms, std::string& error) {
  // Waits at most 60 seconds, even when the settings allow a longer time-out.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<uint32_t>(timeout_ms, 60000));
  std::vector<Address> addresses;
  if (!LookUp(host, port, deadline, addresses, error)) return -1;
  std::string reason = "no address";
  // The addresses share the time: if the first uses up 1000 of 3000 ms, the rest have 2000 between
  // them. When all fail, the error carries the reason of the last one tried.
  for (const Address& a : addresses) {
    const int fd = socket(a.family, a.socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol);
    if (fd < 0) {
      reason = std::strerror(errno);
      continue;
    }
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0;
    if (!connected) {
      if (errno == EINPROGRESS)
        connected = FinishConnect(fd, deadline, reason);
      else
        reason = std::strerror(errno);
    }
    if (connected) {
      const int one = 1;
      // Sends small frames at once instead of holding them back to be joined. The result is
      // ignored because the connection works without it.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    close(fd);
    if (MillisecondsLeft(deadline) == 0) break;
  }
  error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + reason;
  return -1;
}

int ConnectUnix(const std::string& path, uint32_t timeout_ms, std::string& error) {
  return ConnectUnixServedBy(path, geteuid(), timeout_ms, error);
}

int ConnectUnixServedBy(const std::string& path, uid_t user, uint32_t timeout_ms, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, as it would leave no room for the closing NUL,
  // which the zeroed structure supplies.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error =
        "socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " characters: " + path;
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::min<uint32_t>(timeout_ms, 60000));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = "cannot connect to " + path + ": " + std::strerror(errno);
    return -1;
  }
  // A server whose queue is full answers EAGAIN: tried again until the
  // deadline instead of waiting in the kernel with no limit.
  for (;;) {
    std::string reason;
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Kept at once, because the calls that follow may overwrite errno.
    const int failed = connected ? 0 : errno;
    if (!connected) {
      reason = std::strerror(failed);
      connected = failed == EINPROGRESS && FinishConnect(fd, deadline, reason);
    }
    if (connected) {
      // Checked on the connected socket rather than on the path, so the answer is about the very
      // server that would be talked to.
      if (ServedBy(fd, user, reason)) return fd;
      error = "cannot connect to " + path + ": " + reason;
      close(fd);
      return -1;
    }
    if (failed == EINTR) continue;
    if (failed != EAGAIN || MillisecondsLeft(deadline) == 0) {
      if (failed == EAGAIN) reason = "the server takes no more connections";
      error = "cannot connect to " + path + ": " + reason;
      close(fd);
      return -1;
    }
    // A short pause keeps the retries from spinning; a 3000 ms time-out allows about 300 of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

} // namespace comms
