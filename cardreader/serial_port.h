#pragma once

// A serial line through the POSIX terminal interface: raw, 8N1, no flow
// control, at a given speed. Every read and write has a deadline; a line
// that stays silent past it fails with a message naming the device.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

namespace cardreader {

using Clock = std::chrono::steady_clock;

class SerialPort {
public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `path` (a tty, a USB serial device or a pseudo-terminal) raw at
  // `baud`. A path that is not a terminal is refused without changing it.
  static base::Result<SerialPort> Open(const std::string& path, unsigned baud);
  // Takes over an open terminal descriptor (the tests' pseudo-terminals).
  static base::Result<SerialPort> Adopt(int fd, std::string name, unsigned baud);

  const std::string& Name() const { return m_name; }
  // Changes the line's speed (a reader of another kind is tried).
  base::Status SetBaud(unsigned baud);
  bool IsOpen() const { return m_fd >= 0; }

  base::Status Write(std::span<const uint8_t> bytes, Clock::duration timeout);
  // Exactly bytes.size() bytes, each arriving within `timeout` of the last.
  base::Status Read(std::span<uint8_t> bytes, Clock::duration timeout);
  // Throws away whatever the device sent and nobody read; then keeps
  // reading until the line has been quiet for `quiet`.
  void Discard(Clock::duration quiet);

private:
  SerialPort(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
  void Close();

  int m_fd = -1;
  std::string m_name;
};

// Whether `path` names a terminal device (without opening it as a reader).
bool IsSerialDevice(const std::string& path);

} // namespace cardreader
