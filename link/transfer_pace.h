#pragma once

// The pace a block transfer must keep. The first `grace` of the block is
// free (the cartridge may look something up before the first byte); from
// then on the block must have moved at least `min_rate` bytes for every
// second past the grace, counted from the block's start. A block of n bytes
// that keeps the pace is therefore over within grace + n / min_rate. A peer
// that sends or takes one byte now and then, just often enough for the
// time-out of silence never to run out, falls behind and fails.
//
// Times are passed in, so that the pace is the same whatever clock drives it.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace comms {

class TransferPace {
public:
  using Clock = std::chrono::steady_clock;

  // min_rate in bytes per second; 0: no minimum (never behind).
  TransferPace(uint32_t min_rate, std::chrono::milliseconds grace, Clock::time_point start)
      : m_min_rate(min_rate), m_grace(grace), m_start(start) {}

  // Bytes that went over the connection for the block (frames included).
  void Moved(size_t bytes) { m_moved += bytes; }

  // True once fewer bytes have moved than the pace asks for at `now`.
  bool Behind(Clock::time_point now) const { return m_min_rate != 0 && now >= FallsBehindAt(); }

  // Milliseconds from `now` until the pace falls behind if nothing moves
  // meanwhile (at least 1), or `limit` when that is later or never.
  int MillisecondsLeft(Clock::time_point now, int limit) const {
    if (m_min_rate == 0) return limit;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FallsBehindAt() - now).count();
    if (left >= limit) return limit;
    return left < 1 ? 1 : static_cast<int>(left);
  }

private:
  // The moment the bytes moved so far stop being enough.
  Clock::time_point FallsBehindAt() const {
    const uint64_t earned_ms = m_moved * 1000 / m_min_rate;
    return m_start + m_grace + std::chrono::milliseconds(earned_ms) + std::chrono::milliseconds(1);
  }

  uint32_t m_min_rate;
  std::chrono::milliseconds m_grace;
  Clock::time_point m_start;
  uint64_t m_moved = 0;
};

} // namespace comms
