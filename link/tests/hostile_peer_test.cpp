// libcomms against peers that are not a working cartridge: nothing
// listening, a listener that answers with bytes out of protocol, and one that
// drips a block just fast enough never to fall silent. Every call fails with
// its reason and never writes past the caller's buffer.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/comms.h"

namespace {

// A TCP listener on 127.0.0.1 at a port the system picks, which `port` is set to.
int ListenOnLoopback(uint16_t& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener, 1);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  port = ntohs(a.sin_port);
  return listener;
}

using comms::LinkFailure;

// A TCP listener on 127.0.0.1 that, for every connection, reads
// `read_bytes` bytes of what the PC sends, writes `reply` and closes.
class ScriptedPeer {
public:
  ScriptedPeer(std::vector<uint8_t> reply, size_t read_bytes) {
    m_listener = ListenOnLoopback(port);
    m_thread = std::thread([this, reply = std::move(reply), read_bytes] {
      while (Serve(reply, read_bytes)) {
      }
    });
  }
  bool Serve(const std::vector<uint8_t>& reply, size_t read_bytes) {
    {
      const int fd = accept(m_listener, nullptr, nullptr);
      if (fd < 0) return false;
      std::vector<uint8_t> in(read_bytes);
      size_t got = 0;
      while (got < in.size()) {
        const ssize_t n = read(fd, in.data() + got, in.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (!reply.empty() && write(fd, reply.data(), reply.size()) < 0) return false;
      shutdown(fd, SHUT_WR);
      uint8_t drain[256];
      while (read(fd, drain, sizeof drain) > 0) {
      }
      close(fd);
    }
    return true;
  }
  ~ScriptedPeer() {
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
  }
  uint16_t port = 0;

private:
  int m_listener = -1;
  std::thread m_thread;
};

void UseTcp(comms::LinkRecord& link, uint16_t port) {
  comms::PortSettings s;
  s.transport = comms::Transport::Tcp;
  s.tcp_port = port;
  s.timeout_ms = 2000;
  comms::UsePortSettings(link, s);
}

TEST(HostilePeer, RepliesOutOfProtocolFailTheCall) {
  struct Row {
    const char* name;
    std::vector<uint8_t> reply; // after the PC's command frame (3 bytes)
    bool command_ok;            // SendMarvexComm succeeds
    LinkFailure failure;
  };
  const Row ROWS[] = {
      {"not our protocol", {'H', 'T', 'T', 'P', '/', '1'}, false, LinkFailure::Protocol},
      {"wrong sequence", {'K', 0x99}, false, LinkFailure::Protocol},
      {"closes at once", {}, false, LinkFailure::Dropped},
      // RecWord asks for 2 bytes: a 200-byte data frame must not be taken.
      {"more data than asked",
       [] {
         std::vector<uint8_t> r = {'K', 1, 'D', 200, 0};
         r.resize(r.size() + 200, 0xEE);
         return r;
       }(),
       true, LinkFailure::Protocol},
      {"half a data frame", {'K', 1, 'D', 2, 0, 0x35}, true, LinkFailure::Dropped},
  };
  for (const Row& row : ROWS) {
    ScriptedPeer peer(row.reply, 3);
    comms::LinkRecord link;
    UseTcp(link, peer.port);
    ASSERT_TRUE(comms::SetCommsPort(link)) << row.name;
    const bool started = comms::SendMarvexComm(link, 0x0F);
    EXPECT_EQ(started, row.command_ok) << row.name;
    if (started) {
      EXPECT_FALSE(comms::RecWord(link)) << row.name;
    }
    EXPECT_EQ(comms::LastFailure(link), row.failure) << row.name;
    comms::RestoreCommsPort(link);
  }
}

// A cartridge that takes one command and then sends the block asked for
// (one data frame of its whole length) `chunk` bytes at a time, `interval`
// apart, after `delay`. With `stop_after` it falls silent after that many
// bytes, keeping the connection open.
struct Pace {
  size_t chunk;
  std::chrono::milliseconds interval;
  std::chrono::milliseconds delay;
  size_t stop_after = SIZE_MAX;
};

class PacedPeer {
public:
  explicit PacedPeer(Pace pace) {
    m_listener = ListenOnLoopback(port);
    m_thread = std::thread([this, pace] { Serve(pace); });
  }
  ~PacedPeer() {
    m_done = true;
    shutdown(m_listener, SHUT_RDWR);
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    if (m_fd >= 0) close(m_fd);
    close(m_listener);
  }
  uint16_t port = 0;

private:
  bool ReadExactly(uint8_t* out, size_t size) {
    for (size_t got = 0; got < size;) {
      const ssize_t n = read(m_fd, out + got, size - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  void Serve(const Pace& pace) {
    m_fd = accept(m_listener, nullptr, nullptr);
    if (m_fd < 0) return;
    uint8_t command[3];
    uint8_t ask[5];
    if (!ReadExactly(command, 3)) return;
    const uint8_t taken[2] = {'K', command[1]};
    if (send(m_fd, taken, 2, MSG_NOSIGNAL) != 2 || !ReadExactly(ask, 5) || ask[0] != 'R') return;
    const size_t size = ask[1] | ask[2] << 8; // one frame: at most 16384
    const uint8_t header[3] = {'D', ask[1], ask[2]};
    if (send(m_fd, header, 3, MSG_NOSIGNAL) != 3) return;
    std::this_thread::sleep_for(pace.delay);
    const std::vector<uint8_t> chunk(pace.chunk, 0x5A);
    for (size_t sent = 0; sent < size && !m_done; sent += pace.chunk) {
      if (sent >= pace.stop_after) {
        while (!m_done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      if (send(m_fd, chunk.data(), std::min(pace.chunk, size - sent), MSG_NOSIGNAL) <= 0) break;
      std::this_thread::sleep_for(pace.interval);
    }
    uint8_t drain[256];
    while (read(m_fd, drain, sizeof drain) > 0) {
    }
  }

  int m_listener = -1;
  std::atomic<int> m_fd{-1};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

TEST(HostilePeer, ABlockBelowTheMinimumRateFailsAsTooSlow) {
  using std::chrono::milliseconds;
  struct Row {
    const char* name;
    Pace pace;
    uint32_t timeout_ms;
    bool ok;
  };
  // A minimum of 2000 bytes a second. The drip keeps well inside the
  // time-out of silence and would take 80 s for the block: it must fail
  // as too slow after its grace, long before it falls silent at 1000 bytes.
  // The honest peers move 40,000 bytes a second, one after a pause at the
  // start that the grace covers.
  const Row ROWS[] = {
      {"one byte every 20 ms", {1, milliseconds(20), milliseconds(0), 1000}, 1000, false},
      {"honest", {1024, milliseconds(25), milliseconds(0)}, 2000, true},
      {"honest after a pause", {1024, milliseconds(25), milliseconds(1500)}, 2000, true},
  };
  for (const Row& row : ROWS) {
    PacedPeer peer(row.pace);
    comms::LinkRecord link;
    UseTcp(link, peer.port);
    link.timeout = row.timeout_ms;
    link.min_rate = 2000;
    ASSERT_TRUE(comms::SetCommsPort(link)) << row.name;
    ASSERT_TRUE(comms::SendMarvexComm(link, 0x0F)) << row.name;
    std::vector<uint8_t> block(4096);
    EXPECT_EQ(comms::RecBlock(link, block), row.ok) << row.name;
    EXPECT_EQ(comms::LastFailure(link), row.ok ? LinkFailure::None : LinkFailure::TooSlow) << row.name;
    if (row.ok) {
      EXPECT_EQ(block, std::vector<uint8_t>(4096, 0x5A)) << row.name;
    }
    comms::RestoreCommsPort(link);
  }
}

TEST(HostilePeer, NothingListening) {
  // A port that was just free: connecting is refused.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length);
  close(probe);

  comms::LinkRecord tcp;
  UseTcp(tcp, ntohs(a.sin_port));
  comms::LinkRecord unix_socket;
  comms::PortSettings s;
  s.transport = comms::Transport::Unix;
  s.socket_path = "/nonexistent-folder/cartsim.sock";
  comms::UsePortSettings(unix_socket, s);

  for (comms::LinkRecord* link : {&tcp, &unix_socket}) {
    EXPECT_FALSE(comms::SetCommsPort(*link));
    EXPECT_EQ(comms::LastFailure(*link), LinkFailure::NotOpen);
    EXPECT_NE(comms::PortError(*link).find("cannot connect"), std::string::npos) << comms::PortError(*link);
    EXPECT_FALSE(comms::SendMarvexComm(*link, 0x0F));
    EXPECT_FALSE(comms::SendByte(*link, 1));
    uint8_t buffer[4];
    EXPECT_FALSE(comms::RecBlock(*link, buffer));
    EXPECT_FALSE(comms::SendBlock(*link, buffer));
    EXPECT_TRUE(comms::RestoreCommsPort(*link));
  }
}

} // namespace
