// The server with several PCs at once: one that stalls or drags a slow
// transfer never keeps another waiting, silent and dripping connections
// give their places up, and PCs beyond the places wait for one.
// The PCs here speak the byte protocol (link/PROTOCOL.md) on raw sockets.

#include "cartsim/server.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/byte_io.h"
#include "cartsim/card/card_protocol.h"
#include "cartsim/default_console.h"
#include "cartsim/firmware.h"
#include "cartsim/sound_service.h"
#include "link/protocol.h"

namespace {

namespace proto = comms::protocol;

// A liveness bound for every wait of a test PC, not a speed check: far
// longer than any answer takes, far shorter than the stalls made here.
constexpr int PC_WAIT_SECONDS = 10;

class Pc {
public:
  explicit Pc(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connect(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  explicit Pc(const std::string& socket_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
    Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ~Pc() { ::close(m_fd); }
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  bool Connected() const { return m_connected; }

  bool Send(std::vector<uint8_t> bytes) {
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Exactly `count` bytes, or fewer when the server closed or the wait ran out.
  std::vector<uint8_t> Receive(size_t count) {
    std::vector<uint8_t> bytes(count);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::recv(m_fd, bytes.data() + done, count - done, 0);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }
  // True when the server ends the connection (not when the wait runs out).
  bool ClosedByServer() {
    uint8_t byte = 0;
    return ::recv(m_fd, &byte, 1, 0) == 0;
  }

  bool Start(uint8_t code) {
    ++m_seq;
    return Send({proto::FRAME_COMMAND, m_seq, code}) &&
           Receive(2) == std::vector<uint8_t>{proto::FRAME_TAKEN, m_seq};
  }
  // The firmware version (command 0x0F), or -1.
  int Version() {
    if (!Start(cartsim::CMD_VERSION) || !Send({proto::FRAME_RECEIVE, 2, 0, 0, 0})) return -1;
    const std::vector<uint8_t> reply = Receive(5);
    if (reply.size() != 5 || reply[0] != proto::FRAME_DATA) return -1;
    return base::LoadU16LE(&reply[3]);
  }

private:
  void Connect(int family, const sockaddr* address, socklen_t length) {
    m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval wait{PC_WAIT_SECONDS, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    m_connected = ::connect(m_fd, address, length) == 0;
  }

  int m_fd = -1;
  bool m_connected = false;
  uint8_t m_seq = 0;
};

class ServerTest : public ::testing::Test {
protected:
  void StartServer(uint32_t rate = 0, uint32_t idle_timeout_ms = cartsim::Server::DEFAULT_IDLE_TIMEOUT_MS,
                   uint32_t frame_deadline_ms = cartsim::Server::DEFAULT_FRAME_DEADLINE_MS) {
    cartsim::ConsoleOptions options;
    options.faults.bytes_per_second = rate;
    auto built = cartsim::BuildDefaultConsole(options);
    ASSERT_TRUE(built) << built.Failure().Message();
    m_console = std::move(*built);
    // A stalled routine would wait ten minutes for its PC.
    m_console->firmware_timeout_ms = 600000;
    m_server = std::make_unique<cartsim::Server>(*m_console);
    m_server->SetIdleTimeout(idle_timeout_ms);
    m_server->SetFrameDeadline(frame_deadline_ms);
    ASSERT_TRUE(m_server->ListenTcp("127.0.0.1", 0, nullptr));
    m_thread = std::thread([this] { m_server->Run(); });
  }
  void StopServer() {
    if (!m_server) return;
    m_server->Stop();
    m_thread.join();
    m_server.reset();
  }
  void TearDown() override { StopServer(); }
  uint16_t Port() const { return m_server->BoundTcpPort(); }

  std::unique_ptr<cartsim::Console> m_console;
  std::unique_ptr<cartsim::Server> m_server;
  std::thread m_thread;
};

TEST_F(ServerTest, AStalledPcNeverKeepsAnotherWaiting) {
  StartServer();
  // One PC starts a service selection and stops before the service number,
  // another stops in the middle of a frame inside its command.
  Pc before_number(Port());
  ASSERT_TRUE(before_number.Start(cartsim::CMD_SELECT_SERVICE));
  Pc mid_frame(Port());
  ASSERT_TRUE(mid_frame.Start(cartsim::CMD_SELECT_SERVICE));
  ASSERT_TRUE(mid_frame.Send({proto::FRAME_ASK_BYTE}));
  // Meanwhile a third PC gets every answer.
  Pc other(Port());
  ASSERT_TRUE(other.Connected());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(other.Version(), cartsim::DEFAULT_FIRMWARE_VERSION) << i;
  // The stalled ones still finish their commands when they go on.
  ASSERT_TRUE(before_number.Send({proto::FRAME_ASK_BYTE, cartsim::SERVICE_SOUND}));
  EXPECT_EQ(before_number.Receive(2), (std::vector<uint8_t>{proto::FRAME_ANSWER, 0}));
  EXPECT_EQ(before_number.Version(), cartsim::DEFAULT_FIRMWARE_VERSION);
}

TEST_F(ServerTest, ASlowCableNeverKeepsAnotherWaiting) {
  // One byte a second: every answer after a command's first is held back a
  // second, in the middle of the command.
  StartServer(1);
  Pc slow(Port());
  ASSERT_TRUE(slow.Start(cartsim::CMD_SELECT_SERVICE));
  ASSERT_TRUE(slow.Send({proto::FRAME_ASK_BYTE, cartsim::SERVICE_CARD}));
  ASSERT_EQ(slow.Receive(2), (std::vector<uint8_t>{proto::FRAME_ANSWER, 0}));
  // A write file command whose slot and 20 name bytes each want an answer:
  // some twenty seconds of answers.
  ASSERT_TRUE(slow.Start(cartsim::CMD_WRITE_FILE));
  std::vector<uint8_t> asks;
  for (int i = 0; i < 21; ++i)
    asks.insert(asks.end(), {proto::FRAME_ASK_BYTE, static_cast<uint8_t>(i == 0 ? 0 : 'A')});
  ASSERT_TRUE(slow.Send(asks));
  ASSERT_EQ(slow.Receive(4).size(), 4u) << "the answers are coming";

  Pc other(Port());
  ASSERT_TRUE(other.Connected());
  EXPECT_EQ(other.Version(), cartsim::DEFAULT_FIRMWARE_VERSION);
}

TEST_F(ServerTest, SilentConnectionsAreClosed) {
  StartServer(0, 200, 200);
  Pc silent(Port());
  Pc half_frame(Port());
  ASSERT_TRUE(half_frame.Send({proto::FRAME_COMMAND, 1}));
  {
    Pc busy(Port());
    EXPECT_EQ(busy.Version(), cartsim::DEFAULT_FIRMWARE_VERSION);
  }
  EXPECT_TRUE(silent.ClosedByServer());
  EXPECT_TRUE(half_frame.ClosedByServer());
  // The places they held are free again.
  std::vector<std::unique_ptr<Pc>> pcs;
  for (size_t i = 0; i < cartsim::Server::MAX_CONNECTIONS; ++i) {
    pcs.push_back(std::make_unique<Pc>(Port()));
    EXPECT_EQ(pcs.back()->Version(), cartsim::DEFAULT_FIRMWARE_VERSION) << i;
  }
}

// The frame deadline of the tests that hold places.
constexpr uint32_t FRAME_DEADLINE_MS = 200;

// How a PC that has taken a place goes on holding it without starting a
// command the console could finish.
enum class Holding : uint8_t {
  Silent,
  DripsOneFrame,
  TricklesFramesThatStartNothing,
  FeedsACommandSlowly,
};

// What the PC does first, at once: all but the drip.
bool StartHolding(Pc& pc, Holding holding) {
  switch (holding) {
  case Holding::Silent:
  case Holding::TricklesFramesThatStartNothing:
    return true;
  case Holding::DripsOneFrame:
    // A data frame of 16384 bytes announced; its bytes follow one by one.
    return pc.Send({proto::FRAME_DATA, 0x00, 0x40});
  case Holding::FeedsACommandSlowly:
    // A write file to slot 0 named "A" of 8192 bytes, whose bytes follow
    // one frame at a time.
    return pc.Start(cartsim::CMD_SELECT_SERVICE) && pc.Send({proto::FRAME_ASK_BYTE, cartsim::SERVICE_CARD}) &&
           pc.Receive(2) == std::vector<uint8_t>{proto::FRAME_ANSWER, 0} &&
           pc.Start(cartsim::CMD_WRITE_FILE) &&
           pc.Send({proto::FRAME_DATA, 7, 0, 0, 'A', 0, 0x00, 0x20, 0x00, 0x00});
  }
  return false;
}

// Goes on until `stop`, or until the server closes the connection; a hang
// guard ends it after some ten seconds either way.
void Hold(Pc& pc, Holding holding, const std::atomic<bool>& stop) {
  if (holding == Holding::Silent) return;
  // Never a silence as long as the frame deadline, except for the command
  // fed slowly: a frame each two deadlines, every frame whole.
  const int step_ms = holding == Holding::FeedsACommandSlowly ? 2 * FRAME_DEADLINE_MS : 20;
  const int steps = PC_WAIT_SECONDS * 1000 / step_ms;
  for (int i = 0; i < steps && !stop; ++i) {
    bool sent = false;
    switch (holding) {
    case Holding::DripsOneFrame:
      sent = pc.Send({0});
      break;
    case Holding::TricklesFramesThatStartNothing:
      sent = pc.Send({proto::FRAME_RECEIVE, 0, 0, 0, 0});
      break;
    case Holding::FeedsACommandSlowly:
      sent = pc.Send({proto::FRAME_DATA, 1, 0, 0});
      break;
    case Holding::Silent:
      break;
    }
    if (!sent) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
}

TEST_F(ServerTest, PcsHoldingEveryPlaceKeepANewcomerWaitingNoLongerThanAFrameDeadline) {
  struct Row {
    const char* name;
    Holding holding;
  };
  constexpr Row ROWS[] = {
      {"silent after a command", Holding::Silent},
      {"dripping a frame byte by byte", Holding::DripsOneFrame},
      {"trickling whole frames that start no command", Holding::TricklesFramesThatStartNothing},
      {"feeding a command slower than a frame deadline", Holding::FeedsACommandSlowly},
  };
  for (const Row& row : ROWS) {
    // The idle time-out stays long and a routine waits ten minutes for its
    // PC: the frame deadline alone must free a place.
    StartServer(0, cartsim::Server::DEFAULT_IDLE_TIMEOUT_MS, FRAME_DEADLINE_MS);
    std::vector<std::unique_ptr<Pc>> holders;
    for (size_t i = 0; i < cartsim::Server::MAX_CONNECTIONS; ++i) {
      holders.push_back(std::make_unique<Pc>(Port()));
      // Answered: this one has a place now.
      ASSERT_EQ(holders.back()->Version(), cartsim::DEFAULT_FIRMWARE_VERSION) << row.name << " " << i;
      ASSERT_TRUE(StartHolding(*holders.back(), row.holding)) << row.name << " " << i;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> holding;
    for (auto& holder : holders)
      holding.emplace_back([&stop, &row, pc = holder.get()] { Hold(*pc, row.holding, stop); });

    Pc newcomer(Port());
    EXPECT_TRUE(newcomer.Connected()) << row.name;
    EXPECT_EQ(newcomer.Version(), cartsim::DEFAULT_FIRMWARE_VERSION) << row.name;
    stop = true;
    for (std::thread& t : holding) t.join();
    holders.clear();
    StopServer();
  }
}

TEST_F(ServerTest, AnAnswerStillComingOverASlowCableIsNotIdleness) {
  // Two bytes a second: the version's second byte comes half a second after
  // its first, when its command has long ended; the idle time-out and the
  // frame deadline are shorter than that.
  StartServer(2, 100, 100);
  Pc pc(Port());
  ASSERT_TRUE(pc.Start(cartsim::CMD_VERSION));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pc.Send({proto::FRAME_RECEIVE, 1, 0, 0, 0})) << i;
    ASSERT_EQ(pc.Receive(4).size(), 4u) << i;
  }
  // Busy until that byte went: the next command is served.
  EXPECT_EQ(pc.Version(), cartsim::DEFAULT_FIRMWARE_VERSION);
}

TEST_F(ServerTest, ABurstOfPcsBeyondThePlacesAllGetTheirAnswers) {
  StartServer();
  constexpr size_t PCS = 4 * cartsim::Server::MAX_CONNECTIONS;
  constexpr int COMMANDS = 3;
  static_assert(PCS - cartsim::Server::MAX_CONNECTIONS <= cartsim::Server::MAX_WAITING);
  std::atomic<size_t> answered{0};
  std::vector<std::thread> pcs;
  for (size_t i = 0; i < PCS; ++i)
    pcs.emplace_back([&] {
      Pc pc(Port());
      for (int c = 0; c < COMMANDS; ++c)
        if (pc.Version() == cartsim::DEFAULT_FIRMWARE_VERSION) ++answered;
    });
  for (std::thread& t : pcs) t.join();
  EXPECT_EQ(answered, PCS * COMMANDS);
}

TEST(ServerTcp, ListensBeyondLoopbackOnlyWhenAllowed) {
  struct Row {
    const char* host;
    bool allowed;
    bool listens;
  };
  constexpr Row ROWS[] = {
      {"127.0.0.1", false, true}, {"127.0.0.2", false, true}, {"localhost", false, true},
      {"0.0.0.0", false, false},  {"::", false, false},       {"0.0.0.0", true, true},
  };
  auto built = cartsim::BuildDefaultConsole({});
  ASSERT_TRUE(built) << built.Failure().Message();
  for (const Row& row : ROWS) {
    const std::string name = std::string(row.host) + (row.allowed ? " allowed" : "");
    cartsim::Server server(**built);
    if (row.allowed) server.AllowBeyondLoopback();
    std::string error;
    EXPECT_EQ(server.ListenTcp(row.host, 0, &error), row.listens) << name << ": " << error;
    if (!row.listens) {
      EXPECT_NE(error.find("--listen-beyond-loopback"), std::string::npos) << name << ": " << error;
    }
    EXPECT_EQ(server.ListensBeyondLoopback(), row.allowed) << name;
  }
}

// A fresh folder under /tmp for a Unix socket, and the default console to serve.
struct SocketFolder {
  SocketFolder() {
    char folder_template[] = "/tmp/cartsim-server-test-XXXXXX";
    if (!::mkdtemp(folder_template)) return;
    folder = folder_template;
    path = folder + "/cartsim.sock";
    if (auto built = cartsim::BuildDefaultConsole({})) console = std::move(*built);
  }
  std::string folder;
  std::string path;
  std::unique_ptr<cartsim::Console> console;
};

TEST(ServerUnixSocket, OnlyTheUserReachesItAndOnlyAStaleSocketIsReplaced) {
  SocketFolder scratch;
  ASSERT_TRUE(scratch.console);
  const std::string& folder = scratch.folder;
  const std::string& path = scratch.path;
  auto& console = scratch.console;
  // A socket left by a run that ended without cleaning up.
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  {
    cartsim::Server server(*console);
    std::string error;
    ASSERT_TRUE(server.ListenUnix(path, &error)) << error;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  // A file that is not a socket stays as it was.
  const std::string text = folder + "/notes.txt";
  { std::ofstream(text) << "keep"; }
  cartsim::Server server(*console);
  std::string error;
  EXPECT_FALSE(server.ListenUnix(text, &error));
  EXPECT_EQ(error, text + " exists and is not a socket");
  std::ifstream kept(text);
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
  // No private folder is left behind.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".cartsim-", 0), std::string::npos) << entry.path();
    ++entries;
  }
  EXPECT_EQ(entries, 1u); // the socket went with its server; the text file stays
  std::filesystem::remove_all(folder);
}

// A socket a server answers on is never taken over, and a server that ends
// removes only the socket file it made itself.
TEST(ServerUnixSocket, ALiveSocketStaysWithItsServer) {
  SocketFolder scratch;
  ASSERT_TRUE(scratch.console);
  const std::string& folder = scratch.folder;
  const std::string& path = scratch.path;
  auto& console = scratch.console;
  {
    cartsim::Server first(*console);
    std::string error;
    ASSERT_TRUE(first.ListenUnix(path, &error)) << error;
    std::thread serving([&] { first.Run(); });
    {
      cartsim::Server second(*console);
      EXPECT_FALSE(second.ListenUnix(path, &error));
      EXPECT_EQ(error, "another cartsim is listening on " + path);
    }
    // The second one came and went; the first still answers there.
    {
      Pc pc(path);
      EXPECT_EQ(pc.Version(), cartsim::DEFAULT_FIRMWARE_VERSION);
    }
    // Another program puts its own socket in the place of the first's.
    const std::string other = folder + "/other.sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, other.data(), other.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    first.Stop();
    serving.join();
  }
  // The first one ended and left the other program's socket alone.
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  std::filesystem::remove_all(folder);
}

} // namespace
