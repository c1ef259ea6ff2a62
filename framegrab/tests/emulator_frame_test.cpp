// The emulator's frame buffer over HTTP against a tiny server in the test:
// the right size, a wrong size, 404, no server, and answers that are too
// large, endless or never come. Time-outs here are hang guards only.

#include "framegrab/core/emulator_frame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framegrab/core/frame_source.h"

namespace framegrab {
namespace {

// Body sends a head with a length and then the body, Endless sends a head without a length and
// data without end, and Silent reads the request and sends nothing.
enum class Answer { Body, Endless, Silent };

// Answers every connection on 127.0.0.1 the same way, one at a time, until
// it is destroyed.
class TinyServer {
public:
  // An `announced` of 0 means the body's true size; another value makes the Content-Length differ
  // from what is sent.
  TinyServer(Answer answer, int status, std::vector<uint8_t> body, size_t announced = 0)
      : m_answer(answer), m_status(status), m_body(std::move(body)),
        m_announced(announced ? announced : m_body.size()) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system pick a free one; getsockname below finds out which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started after listen, with the port already known, so a client may connect as soon as the
    // constructor returns.
    m_thread = std::thread([this] { Serve(); });
  }
  ~TinyServer() {
    // The order matters: the thread sees the flag within one poll interval and ends, and only then
    // is the listener closed, so it never polls a closed descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // The first line of the latest request. It is stored before the response goes out, so a client
  // that has its answer finds its own request here.
  std::string Request() const {
    std::lock_guard lock(m_mutex);
    return m_request;
  }

private:
  // Polls in slices of 50 ms so that a stop is noticed even when nothing happens on the socket. A
  // hang-up or an error also ends the wait, and the recv or send that follows then reports it.
  bool Wait(int fd, short events) {
    pollfd p{fd, events, 0};
    while (!m_stop)
      if (::poll(&p, 1, 50) > 0) return true;
    return false;
  }

  void Serve() {
    while (Wait(m_listener, POLLIN)) {
      const int client = ::accept(m_listener, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char chunk[1024];
      // A request may arrive in pieces, so reading goes on until the blank line that ends the HTTP
      // head.
      while (request.find("\r\n\r\n") == std::string::npos && Wait(client, POLLIN)) {
        const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<size_t>(got));
      }
      {
        std::lock_guard lock(m_mutex);
        m_request = request.substr(0, request.find("\r\n"));
      }
      Respond(client);
      ::close(client);
    }
  }

  void Respond(int client) {
    if (m_answer == Answer::Silent) {
      // Holds the connection open and says nothing until the client gives up.
      char c;
      // A client that closes its side makes recv return 0, which ends the loop; destroying the
      // server ends it through Wait.
      while (Wait(client, POLLIN) && ::recv(client, &c, 1, 0) > 0) {
      }
      return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(m_status) + " X\r\nConnection: close\r\n";
    // Without a length the body lasts until the connection closes, so an endless answer can only
    // be stopped by counting the bytes that arrive.
    if (m_answer == Answer::Body) head += "Content-Length: " + std::to_string(m_announced) + "\r\n";
    head += "\r\n";
    if (!Send(client, head.data(), head.size())) return;
    if (m_answer == Answer::Body) {
      Send(client, m_body.data(), m_body.size());
      return;
    }
    // Endless: the same chunk for ever, until the client hangs up.
    const std::vector<uint8_t> chunk(65536, 0x55);
    while (Send(client, chunk.data(), chunk.size())) {
    }
  }

  bool Send(int client, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      if (!Wait(client, POLLOUT)) return false;
      // With MSG_NOSIGNAL a client that has hung up causes an error return here instead of a
      // SIGPIPE that would end the test process. A send may also take only part of the data, hence
      // the loop.
      const ssize_t sent = ::send(client, bytes, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }

  Answer m_answer;
  int m_status;
  std::vector<uint8_t> m_body;
  size_t m_announced;
  int m_listener = -1;
  uint16_t m_port = 0;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::string m_request;
  std::thread m_thread;
};

TEST(EmulatorFrame, TheWholeFrameBufferComesFromTheVramPath) {
  std::vector<uint8_t> dump(FRAME_BUFFER_DUMP_BYTES, 0);
  // Byte 6154 is the low half of the word; the high half stays 0, so the word reads 0x001F.
  dump[2 * (1024 * 3 + 5)] = 0x1F; // word 5 of line 3: red
  TinyServer server(Answer::Body, 200, dump);
  // The slash at the end must not be doubled in the request path, which the request line below
  // checks.
  auto frame = FetchFrameBuffer(server.Url() + "/");
  ASSERT_TRUE(frame.Ok()) << frame.Failure().Message();
  EXPECT_EQ(frame->At(5, 3), 0x001F);
  EXPECT_EQ(server.Request(), "GET /api/v1/gpu/vram/raw HTTP/1.1");
  auto source = OpenFrameSource(server.Url(), VramLimits());
  ASSERT_TRUE(source.Ok());
  EXPECT_EQ(source->kind, SourceKind::Emulator);
  EXPECT_EQ(source->DefaultRect(), WHOLE_FRAME_BUFFER);
}

TEST(EmulatorFrame, WrongAnswersGiveClearMessages) {
  HttpLimits quick = VramLimits();
  quick.total_timeout_ms = 1500; // the silent server's hang guard
  struct Row {
    const char* name;
    Answer answer;
    int status;
    size_t body_size;
    size_t announced;
    base::ErrorCode code;
    const char* message;
  };
  // The limit of 1,052,672 bytes is 4096 above a full dump. The 10 MB row really sends 1,048,576
  // bytes, which is under the limit, so only the announced length can cause its TooLarge. The
  // endless row announces nothing and has to be caught while its data arrives.
  const Row rows[] = {
      {"one byte short", Answer::Body, 200, FRAME_BUFFER_DUMP_BYTES - 1, 0, base::ErrorCode::BadFormat,
       "/api/v1/gpu/vram/raw: frame buffer dump: expected 1048576 bytes, found 1048575"},
      {"404", Answer::Body, 404, 9, 0, base::ErrorCode::NotFound, "answered HTTP 404"},
      {"500", Answer::Body, 500, 0, 0, base::ErrorCode::Refused, "answered HTTP 500"},
      {"10 MB announced", Answer::Body, 200, 1 << 20, 10 << 20, base::ErrorCode::TooLarge,
       "larger than 1052672 bytes"},
      {"endless", Answer::Endless, 200, 0, 0, base::ErrorCode::TooLarge, "larger than 1052672 bytes"},
      {"silent", Answer::Silent, 200, 0, 0, base::ErrorCode::Io, "no complete answer within the time-out"},
  };
  for (const Row& row : rows) {
    // Each row gets its own server, which is stopped and joined before the next row starts.
    TinyServer server(row.answer, row.status, std::vector<uint8_t>(row.body_size, 0), row.announced);
    const auto frame = FetchFrameBuffer(server.Url(), quick);
    ASSERT_FALSE(frame.Ok()) << row.name;
    EXPECT_EQ(frame.Failure().Code(), row.code) << row.name << ": " << frame.Failure().Message();
    EXPECT_NE(frame.Failure().Message().find(row.message), std::string::npos)
        << row.name << ": " << frame.Failure().Message();
  }
}

TEST(EmulatorFrame, NoServerAndOtherSchemesAreSaidSo) {
  // A port that was just free: nobody listens there now.
  std::string url;
  {
    // Leaving the block destroys the server and closes its listener, while the URL outlives it.
    TinyServer gone(Answer::Body, 200, {});
    url = gone.Url();
  }
  const auto absent = FetchFrameBuffer(url);
  ASSERT_FALSE(absent.Ok());
  EXPECT_EQ(absent.Failure().Code(), base::ErrorCode::Io);
  EXPECT_NE(absent.Failure().Message().find("no server answers"), std::string::npos)
      << absent.Failure().Message();
  const auto file_url = HttpGet("file:///etc/passwd", VramLimits());
  ASSERT_FALSE(file_url.Ok());
  EXPECT_EQ(file_url.Failure().Code(), base::ErrorCode::BadValue);
  // A URL that already has the full path is left alone and does not get it twice.
  EXPECT_EQ(VramUrl("http://h:1/api/v1/gpu/vram/raw"), "http://h:1/api/v1/gpu/vram/raw");
  EXPECT_TRUE(IsUrl("HTTP://x"));
  EXPECT_FALSE(IsUrl("dump.bin"));
}

} // namespace
} // namespace framegrab
