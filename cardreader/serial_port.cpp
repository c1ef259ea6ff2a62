/*
 * Wraps one terminal descriptor, which the object owns and closes. Open checks the path and hands
 * the descriptor to Adopt, which sets the line up; Write and Read then loop over partial
 * transfers, with poll doing the waiting. Their time-out limits the silence between transfers, not
 * the whole call, because progress restarts it.
 */
#include "cardreader/serial_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cardreader {
namespace {

using base::Error;
using base::ErrorCode;

// A speed not listed here becomes 115200 without an error.
speed_t SpeedOf(unsigned baud) {
  switch (baud) {
  case 9600: return B9600;
  case 19200: return B19200;
  case 38400: return B38400;
  case 57600: return B57600;
  case 230400: return B230400;
  default: return B115200;
  }
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, since poll takes a negative time as waiting without end.
  return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

SerialPort::~SerialPort() { Close(); }

SerialPort::SerialPort(SerialPort&& other) noexcept : m_fd(other.m_fd), m_name(std::move(other.m_name)) {
  // Without this the moved-from object's destructor would close the descriptor the new owner uses.
  other.m_fd = -1;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    m_name = std::move(other.m_name);
    other.m_fd = -1;
  }
  return *this;
}

void SerialPort::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool IsSerialDevice(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
  // open from waiting for a carrier signal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool tty = ::isatty(fd) == 1;
  ::close(fd);
  return tty;
}

base::Result<SerialPort> SerialPort::Open(const std::string& path, unsigned baud) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    return Error(ErrorCode::NotFound, path + ": no such device");
  // Checked before the open, so that a regular file or a FIFO is never opened.
  if (!S_ISCHR(st.st_mode)) return Error(ErrorCode::BadValue, path + ": not a serial device");
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return Error(ErrorCode::Io, path + ": cannot open: " + std::strerror(errno) +
                                    (errno == EACCES ? " (is the user in the dialout group?)" : ""));
  return Adopt(fd, path, baud);
}

base::Result<SerialPort> SerialPort::Adopt(int fd, std::string name, unsigned baud) {
  // Ownership passes at once: when a check below fails, the port's destructor closes the caller's
  // descriptor.
  SerialPort port(fd, std::move(name));
  if (::isatty(fd) != 1) return Error(ErrorCode::BadValue, port.m_name + ": not a serial device");
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0)
    return Error(ErrorCode::Io, port.m_name + ": cannot read line settings: " + std::strerror(errno));
  ::cfmakeraw(&tio);
  // cfmakeraw leaves the stop bits and the hardware flow control as they were, so they are cleared
  // here.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // With both at zero a read returns at once with whatever has arrived, and the waiting is left to
  // poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, SpeedOf(baud));
  ::cfsetospeed(&tio, SpeedOf(baud));
  if (::tcsetattr(fd, TCSANOW, &tio) != 0)
    return Error(ErrorCode::Io, port.m_name + ": cannot set the line to 8N1: " + std::strerror(errno));
  return port;
}

base::Status SerialPort::SetBaud(unsigned baud) {
  // Starting from the current settings keeps the raw mode that Adopt set; only the speed changes.
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0)
    return Error(ErrorCode::Io, m_name + ": cannot read line settings: " + std::strerror(errno));
  ::cfsetispeed(&tio, SpeedOf(baud));
  ::cfsetospeed(&tio, SpeedOf(baud));
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
    return Error(ErrorCode::Io, m_name + ": cannot set the line's speed: " + std::strerror(errno));
  return {};
}

base::Status SerialPort::Write(std::span<const uint8_t> bytes, Clock::duration timeout) {
  size_t done = 0;
  auto deadline = Clock::now() + timeout;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // A short write goes on where it stopped: if 100 of 132 bytes were taken, the next call
      // offers the last 32.
      done += static_cast<size_t>(n);
      deadline = Clock::now() + timeout;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      return Error(ErrorCode::Io, m_name + ": write failed: " + std::strerror(errno));
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, MillisecondsLeft(deadline)) == 0)
      return Error(ErrorCode::Io, m_name + ": the device takes no more bytes (time-out)");
  }
  return {};
}

// Fills the whole span or fails. Bytes that arrived before a failure are already consumed, so a
// caller that asks again must not expect them.
base::Status SerialPort::Read(std::span<uint8_t> bytes, Clock::duration timeout) {
  size_t done = 0;
  auto deadline = Clock::now() + timeout;
  while (done < bytes.size()) {
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    // The deadline stays as it was, so signals do not lengthen the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0)
      return Error(ErrorCode::Io, m_name + ": no answer (time-out after " + std::to_string(done) + " of " +
                                      std::to_string(bytes.size()) + " bytes)");
    // poll also wakes for a hang-up, which then shows as a read of zero bytes or an error.
    const ssize_t n = ::read(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = Clock::now() + timeout;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // A pseudo-terminal whose other side closed, or an unplugged device.
      return Error(ErrorCode::Io, m_name + ": the device went away");
    }
  }
  return {};
}

void SerialPort::Discard(Clock::duration quiet) {
  ::tcflush(m_fd, TCIFLUSH);
  uint8_t sink[256];
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count();
    // Each arrival starts the quiet time afresh. A quiet of zero only takes what is already there.
    if (::poll(&p, 1, static_cast<int>(ms)) <= 0) return;
    if (::read(m_fd, sink, sizeof sink) <= 0) return;
  }
}

} // namespace cardreader
