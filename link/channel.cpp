/*
 * Moves bytes over a non-blocking stream socket. Write and Read try the system call first and turn
 * to WaitFor only when it would block, so the time-out, stop check and pace are judged while
 * waiting. Both note the time of the last progress and pass it along, which makes the time-out one
 * of silence, not of the whole transfer. Read hands out bytes from a read-ahead buffer that lasts
 * between calls until Close empties it.
 */
#include "link/channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace comms {

namespace {
// Longest single poll, so that stop checks run often enough.
constexpr int POLL_SLICE_MS = 5;
// Lets one recv serve several small reads: with 103 bytes waiting, a 3-byte Read takes them all in
// and leaves [3, 103) for the next call.
constexpr size_t READ_AHEAD = 65536;
} // namespace

void Channel::Attach(int fd) {
  Close();
  m_fd = fd;
  if (m_fd >= 0) {
    const int flags = fcntl(m_fd, F_GETFL);
    fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
  }
}

Channel::~Channel() { Close(); }

void Channel::Close() {
  if (m_fd < 0) return;
  shutdown(m_fd, SHUT_RDWR);
  close(m_fd);
  m_fd = -1;
  // Bytes left over from the old connection must not reach readers of the next socket attached.
  m_in_pos = m_in_end = 0;
}

IoResult Channel::WaitFor(short events, const WaitRules& rules, std::chrono::steady_clock::time_point& last) {
  for (;;) {
    if (rules.stop && rules.stop()) return IoResult::Cancelled;
    int slice = rules.stop ? POLL_SLICE_MS : 1000;
    const auto now = std::chrono::steady_clock::now();
    if (rules.timeout_ms != 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      if (waited >= rules.timeout_ms) return IoResult::Timeout;
      // Keeps poll from sleeping past the time-out: with 2000 ms allowed, 1998 waited and a stop
      // check set, the slice is min(5, 2) = 2.
      slice = static_cast<int>(std::min<long long>(slice, rules.timeout_ms - waited));
    }
    if (rules.pace) {
      if (rules.pace->Behind(now)) return IoResult::TooSlow;
      slice = rules.pace->MillisecondsLeft(now, slice);
    }
    pollfd p{m_fd, events, 0};
    const int n = poll(&p, 1, slice);
    if (n < 0 && errno != EINTR) return IoResult::Closed;
    if (n > 0) {
      if (p.revents & (POLLIN | POLLOUT)) return IoResult::Ok;
      return IoResult::Closed; // POLLHUP / POLLERR / POLLNVAL without data
    }
  }
}

IoResult Channel::Write(std::span<const uint8_t> bytes, const WaitRules& rules) {
  if (m_fd < 0) return IoResult::Closed;
  auto last = std::chrono::steady_clock::now();
  while (!bytes.empty()) {
    const ssize_t n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      if (rules.pace) rules.pace->Moved(static_cast<size_t>(n));
      bytes = bytes.subspan(static_cast<size_t>(n));
      last = std::chrono::steady_clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const IoResult r = WaitFor(POLLOUT, rules, last);
      if (r != IoResult::Ok) return r;
      continue;
    }
    return IoResult::Closed;
  }
  return IoResult::Ok;
}

IoResult Channel::Read(std::span<uint8_t> out, const WaitRules& rules) {
  if (m_fd < 0) return IoResult::Closed;
  if (m_in.size() < READ_AHEAD) m_in.resize(READ_AHEAD);
  auto last = std::chrono::steady_clock::now();
  while (!out.empty()) {
    if (m_in_pos < m_in_end) {
      const size_t take = std::min(out.size(), m_in_end - m_in_pos);
      std::memcpy(out.data(), m_in.data() + m_in_pos, take);
      m_in_pos += take;
      out = out.subspan(take);
      continue;
    }
    m_in_pos = m_in_end = 0;
    const ssize_t n = recv(m_fd, m_in.data(), m_in.size(), 0);
    if (n > 0) {
      // The pace counts bytes as they arrive, read-ahead included; handing them out later does not
      // count them again.
      if (rules.pace) rules.pace->Moved(static_cast<size_t>(n));
      m_in_end = static_cast<size_t>(n);
      last = std::chrono::steady_clock::now();
      continue;
    }
    if (n == 0) return IoResult::Closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const IoResult r = WaitFor(POLLIN, rules, last);
      if (r != IoResult::Ok) return r;
      continue;
    }
    return IoResult::Closed;
  }
  return IoResult::Ok;
}

bool Channel::HasInput() {
  if (m_fd < 0) return false;
  if (m_in_pos < m_in_end) return true;
  pollfd p{m_fd, POLLIN, 0};
  // A hang-up or socket error counts too, since poll reports those unasked.
  return poll(&p, 1, 0) > 0;
}

} // namespace comms
