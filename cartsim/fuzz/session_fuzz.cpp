// What arrives on a cartsim connection is outside input: any byte stream
// from the PC side is served (or refused) without a crash, a hang or an
// access outside the console's memories.

#include <cstdint>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "cartsim/default_console.h"
#include "cartsim/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<cartsim::Console> s_console = [] {
    auto console = std::move(*cartsim::BuildDefaultConsole({}));
    console->firmware_timeout_ms = 20;
    return console;
  }();
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  // The PC's end: everything it sends, then the end of its sending; all the
  // cartridge answers is read and dropped.
  std::thread pc([fd = fds[0], data, size] {
    size_t sent = 0;
    while (sent < size) {
      const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    uint8_t sink[65536];
    while (read(fd, sink, sizeof sink) > 0) {
    }
    close(fd);
  });
  cartsim::ServeConnection(*s_console, fds[1]);
  pc.join();
  return 0;
}
