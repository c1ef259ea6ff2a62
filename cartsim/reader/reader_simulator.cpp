#include "cartsim/reader/reader_simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "base/card_geometry.h"
#include "cardreader/dexdrive_protocol.h"
#include "cardreader/reader_protocol.h"

namespace cartsim {
namespace {

using namespace cardreader;
using base::Error;
using base::ErrorCode;

constexpr uint8_t SIMULATED_VERSION = 0x07;

std::chrono::nanoseconds ByteTime(bool dexdrive) {
  return std::chrono::nanoseconds(1'000'000'000LL * 10 / (dexdrive ? DEX_BAUD : READER_BAUD));
}

} // namespace

base::Result<std::unique_ptr<ReaderSimulator>> ReaderSimulator::Create(std::vector<uint8_t> image,
                                                                       ReaderFaults faults) {
  if (image.size() != base::CARD_SIZE)
    return Error(ErrorCode::BadValue, "card image: expected " + std::to_string(base::CARD_SIZE) + " bytes, found " +
                                          std::to_string(image.size()));
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    return Error(ErrorCode::Io, std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  const char* name = ::ptsname(master);
  std::string path = name ? name : "";
  const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return Error(ErrorCode::Io, path + ": cannot open: " + std::strerror(errno));
  }
  // Raw from the start: nothing echoes back before a program sets the line.
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);
  return std::unique_ptr<ReaderSimulator>(
      new ReaderSimulator(master, slave, std::move(path), std::move(image), faults));
}

ReaderSimulator::ReaderSimulator(int master, int slave, std::string path, std::vector<uint8_t> image,
                                 ReaderFaults faults)
    : m_master(master), m_slave(slave), m_path(std::move(path)), m_image(std::move(image)), m_faults(faults) {}

ReaderSimulator::~ReaderSimulator() {
  ::close(m_slave);
  ::close(m_master);
}

void ReaderSimulator::Pace(size_t bytes) {
  if (!m_faults.real_baud) return;
  const auto now = std::chrono::steady_clock::now();
  m_line_free = std::max(m_line_free, now) + ByteTime(m_faults.dexdrive) * static_cast<long>(bytes);
}

void ReaderSimulator::Send(std::span<const uint8_t> bytes) {
  if (m_faults.silent_after) {
    const size_t room = *m_faults.silent_after > m_sent ? *m_faults.silent_after - m_sent : 0;
    bytes = bytes.first(std::min(room, bytes.size()));
  }
  if (bytes.empty()) return;
  Pace(bytes.size());
  if (m_faults.real_baud) std::this_thread::sleep_until(m_line_free);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
  m_sent += bytes.size();
}

void ReaderSimulator::Keep(uint16_t frame, std::span<const uint8_t> data) {
  std::copy(data.begin(), data.end(), m_image.begin() + frame * READER_FRAME_SIZE);
  if (m_on_write) m_on_write(frame, std::span<const uint8_t>(m_image).subspan(frame * READER_FRAME_SIZE, READER_FRAME_SIZE));
}

// The frame's bytes and the checksum after them, spoiled when asked to.
void ReaderSimulator::ReadFrameInto(uint16_t frame, std::span<uint8_t> out) const {
  std::copy_n(m_image.begin() + frame * READER_FRAME_SIZE, READER_FRAME_SIZE, out.begin());
  out[READER_FRAME_SIZE] = FrameExchangeChecksum(frame, out.first(READER_FRAME_SIZE));
  if (frame == m_faults.bad_checksum_frame) out[READER_FRAME_SIZE] ^= 0x5A;
}

bool ReaderSimulator::Answer(std::vector<uint8_t>& in) {
  if (m_faults.dexdrive) return AnswerDexDrive(in);
  if (in.empty()) return false;
  const uint8_t command = in[0];
  size_t used = 1;
  switch (command) {
  case READER_IDENTIFY: Send(READER_IDENTITY); break;
  case READER_VERSION: Send(std::array<uint8_t, 1>{SIMULATED_VERSION}); break;
  case READER_READ_FRAME: {
    if (in.size() < 3) return false;
    used = 3;
    const uint16_t frame = static_cast<uint16_t>(in[1] << 8 | in[2]);
    std::array<uint8_t, READER_FRAME_SIZE + 2> answer{};
    if (frame < base::CARD_FRAMES && frame != m_faults.bad_sector_frame) {
      ReadFrameInto(frame, answer);
      answer[READER_FRAME_SIZE + 1] = FRAME_GOOD;
    } else {
      answer[READER_FRAME_SIZE + 1] = FRAME_BAD_SECTOR;
    }
    Send(answer);
    break;
  }
  case READER_WRITE_FRAME: {
    if (in.size() < WRITE_EXCHANGE_BYTES - 1) return false;
    used = WRITE_EXCHANGE_BYTES - 1;
    const uint16_t frame = static_cast<uint16_t>(in[1] << 8 | in[2]);
    const auto data = std::span<const uint8_t>(in).subspan(3, READER_FRAME_SIZE);
    uint8_t status = FRAME_GOOD;
    if (FrameExchangeChecksum(frame, data) != in[3 + READER_FRAME_SIZE])
      status = FRAME_BAD_CHECKSUM;
    else if (frame >= base::CARD_FRAMES || frame == m_faults.bad_sector_frame)
      status = FRAME_BAD_SECTOR;
    else if (frame != m_faults.unwritable_frame)
      Keep(frame, data);
    Send(std::array<uint8_t, 1>{status});
    break;
  }
  default: Send(std::array<uint8_t, 1>{READER_UNKNOWN_COMMAND}); break;
  }
  in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(used));
  return true;
}

void ReaderSimulator::Serve(const std::atomic<bool>* stop) {
  std::vector<uint8_t> in;
  uint8_t buffer[512];
  while (!m_stop && !(stop && *stop)) {
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) continue;
    Pace(static_cast<size_t>(n));
    in.insert(in.end(), buffer, buffer + n);
    while (Answer(in)) {
    }
  }
}

} // namespace cartsim
