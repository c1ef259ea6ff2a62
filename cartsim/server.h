#pragma once

// Serves a console on listening sockets: TCP (loopback unless told
// otherwise) and Unix-domain. Each accepted connection runs as a session on
// a thread of its own, up to MAX_CONNECTIONS at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cartsim/console.h"

namespace cartsim {

class Server {
public:
  static constexpr size_t MAX_CONNECTIONS = 16;
  // A connection that sends nothing between commands for this long is
  // closed, so that PCs gone without a word do not use up the places.
  static constexpr uint32_t DEFAULT_IDLE_TIMEOUT_MS = 60000;

  explicit Server(Console& console);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Port 0 takes a free port; BoundTcpPort() tells which.
  bool ListenTcp(const std::string& host, uint16_t port, std::string* error);
  // Replaces a stale socket file left by an earlier run, nothing else.
  bool ListenUnix(const std::string& path, std::string* error);
  uint16_t BoundTcpPort() const { return m_tcp_port; }
  // For connections accepted from now on; 0 means no limit.
  void SetIdleTimeout(uint32_t milliseconds) { m_idle_timeout_ms = milliseconds; }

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
  void Reap(bool all);

  Console& m_console;
  std::vector<int> m_listeners;
  uint16_t m_tcp_port = 0;
  uint32_t m_idle_timeout_ms = DEFAULT_IDLE_TIMEOUT_MS;
  std::string m_unix_path;
  int m_wake[2] = {-1, -1};
  std::mutex m_mutex;
  std::vector<Connection> m_connections;
};

} // namespace cartsim
