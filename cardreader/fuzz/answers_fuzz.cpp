// What a device on a serial line answers is outside input: the reader
// client's start-up (identify and version, then the DexDrive's start-up),
// frame reads and a frame write, fed with any answers, end in a frame or a
// failure without reading or writing past a buffer and without hanging.
//
// Input: one chunk per command the client sends, a length byte and that
// many answer bytes; a device on a pseudo-terminal sends the next chunk
// each time it hears a command.

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cardreader/reader_client.h"

namespace {

using namespace std::chrono_literals;

class ChunkDevice {
public:
  ChunkDevice(const uint8_t* data, size_t size) : m_data(data, data + size) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    const char* name = ::ptsname(m_master);
    if (name) m_path = name;
    m_thread = std::thread([this] { Serve(); });
  }
  ~ChunkDevice() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) ::close(m_master);
  }
  const std::string& Path() const { return m_path; }

private:
  void Serve() {
    uint8_t heard[512];
    while (!m_stop) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, 2) <= 0) continue;
      if (::read(m_master, heard, sizeof heard) <= 0) continue;
      if (m_at >= m_data.size()) continue;
      const size_t length = std::min<size_t>(m_data[m_at], m_data.size() - m_at - 1);
      if (length > 0) (void)!::write(m_master, m_data.data() + m_at + 1, length);
      m_at += 1 + length;
    }
  }

  std::vector<uint8_t> m_data;
  size_t m_at = 0;
  int m_master = -1;
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ChunkDevice device(data, size);
  if (device.Path().empty()) return 0;
  cardreader::ReaderTimeouts quick;
  quick.start_up = 0ms; // one identify
  quick.identify_try = 5ms;
  quick.byte = 5ms;
  quick.retries = 1;
  auto client = cardreader::ReaderClient::Connect(device.Path(), quick);
  if (!client) return 0;
  for (uint16_t frame : {0, 1, 300}) (void)client->ReadFrame(frame);
  cardreader::Frame bytes{};
  bytes.fill(0x5A);
  (void)client->WriteFrame(2, bytes);
  return 0;
}
