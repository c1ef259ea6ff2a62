#pragma once

// Serves a console on listening sockets: TCP (loopback unless told
// otherwise) and Unix-domain. Each accepted connection runs as a session on
// a thread of its own, up to MAX_CONNECTIONS at a time; connections beyond
// that wait for a place in the order they came, up to MAX_WAITING of them
// (more stay in the system's listen queue until a waiting one is served).

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "cartsim/console.h"

namespace cartsim {

class Server {
public:
  static constexpr size_t MAX_CONNECTIONS = 16;
  static constexpr size_t MAX_WAITING = 64;
  // A connection that starts no command for this long is closed, so that
  // PCs gone without a word do not use up the places.
  static constexpr uint32_t DEFAULT_IDLE_TIMEOUT_MS = 60000;
  // Every frame must arrive whole within this from its first byte; and
  // while a connection waits for a place, a served one that has started no
  // command for this long, or kept a command waiting this long for its
  // next frame, gives its place up.
  static constexpr uint32_t DEFAULT_FRAME_DEADLINE_MS = 5000;

  explicit Server(Console& console);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Port 0 takes a free port; BoundTcpPort() tells which. An address
  // other than loopback is refused unless AllowBeyondLoopback() came first:
  // the link has no authentication, so whoever reaches the port can read
  // and write the cards.
  bool ListenTcp(const std::string& host, uint16_t port, std::string* error);
  void AllowBeyondLoopback() { m_beyond_loopback_allowed = true; }
  // True once ListenTcp() listens on an address other than loopback.
  bool ListensBeyondLoopback() const { return m_listens_beyond_loopback; }
  // Replaces a stale socket file left by an earlier run (a socket nobody
  // answers on), nothing else; at the end removes the socket file only if
  // it is still the one made here.
  bool ListenUnix(const std::string& path, std::string* error);
  uint16_t BoundTcpPort() const { return m_tcp_port; }
  // For connections served from now on; 0 means no limit.
  void SetIdleTimeout(uint32_t milliseconds) { m_idle_timeout_ms = milliseconds; }
  void SetFrameDeadline(uint32_t milliseconds) { m_frame_deadline_ms = milliseconds; }

  // Accepts and serves until Stop(). Returns at once without listeners.
  void Run();
  // Safe from any thread and from a signal handler.
  void Stop();

  // Closes every connection now (tests use it to break a link mid-way).
  void DropConnections();

private:
  struct Connection {
    int fd;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void Accept(int listener);
  // Ends the finished sessions (all of them with `all`) and gives the free
  // places to the connections waiting longest.
  void Reap(bool all);
  void StartSession(int fd);
  void Wake();

  Console& m_console;
  std::vector<int> m_listeners;
  uint16_t m_tcp_port = 0;
  bool m_beyond_loopback_allowed = false;
  bool m_listens_beyond_loopback = false;
  uint32_t m_idle_timeout_ms = DEFAULT_IDLE_TIMEOUT_MS;
  uint32_t m_frame_deadline_ms = DEFAULT_FRAME_DEADLINE_MS;
  std::string m_unix_path;
  // The socket file made by ListenUnix(), to know it again at the end.
  dev_t m_unix_device = 0;
  ino_t m_unix_inode = 0;
  int m_wake[2] = {-1, -1};
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::vector<Connection> m_connections;
  std::deque<int> m_waiting; // accepted, not yet served
  std::atomic<size_t> m_waiting_count{0};
};

} // namespace cartsim
