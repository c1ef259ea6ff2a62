#pragma once

// A connected stream socket with bounded waits, used by both ends of the
// link. Owns the descriptor. Writes never raise SIGPIPE.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/transfer_pace.h"

namespace comms {

enum class IoResult : uint8_t {
  Ok,
  Timeout,   // nothing moved for the whole time-out
  Cancelled, // the stop check said so
  Closed,    // the peer closed the connection, or the socket failed
  TooSlow,   // bytes kept coming, but the transfer fell behind its pace
};

// Rules of one wait: at most `timeout_ms` without progress (0 = no limit),
// `stop` (when set) is asked every few milliseconds, and `pace` (when set)
// counts every byte moved and fails the wait once the transfer it belongs
// to falls behind (transfer_pace.h).
struct WaitRules {
  uint32_t timeout_ms = 0;
  std::function<bool()> stop;
  TransferPace* pace = nullptr;
};

class Channel {
public:
  Channel() = default;
  explicit Channel(int fd) { Attach(fd); }
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Closes the socket held so far and takes `fd` (made non-blocking).
  void Attach(int fd);
  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // Shuts both directions down (the peer sees the end at once) and closes.
  void Close();

  IoResult Write(std::span<const uint8_t> bytes, const WaitRules& rules);
  IoResult Read(std::span<uint8_t> out, const WaitRules& rules);
  // True when a byte (or the end of the stream) is waiting to be read now.
  bool HasInput();

private:
  IoResult WaitFor(short events, const WaitRules& rules, std::chrono::steady_clock::time_point& last);

  int m_fd = -1;
  std::vector<uint8_t> m_in; // bytes read ahead: [m_in_pos, m_in_end)
  size_t m_in_pos = 0;
  size_t m_in_end = 0;
};

} // namespace comms
