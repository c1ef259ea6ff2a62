#include "cartsim/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>

#include "base/byte_io.h"
#include "cartsim/firmware.h"
#include "link/channel.h"
#include "link/protocol.h"

namespace cartsim {

namespace {

namespace proto = comms::protocol;
using comms::IoResult;
using Clock = std::chrono::steady_clock;

// How often a session waiting between commands asks whether its place is
// wanted.
constexpr int PLACE_CHECK_MS = 50;

// A routine that queues more output than this without the PC taking it is
// broken; its command ends.
constexpr size_t MAX_QUEUED_OUTPUT = 64u << 20;

struct PendingCommand {
  uint8_t seq;
  uint8_t code;
};

// Lets go of the console while the session waits, and takes it back after.
class Unlocked {
public:
  explicit Unlocked(std::unique_lock<std::mutex>& lock) : m_lock(lock), m_held(lock.owns_lock()) {
    if (m_held) m_lock.unlock();
  }
  ~Unlocked() {
    if (m_held) m_lock.lock();
  }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

private:
  std::unique_lock<std::mutex>& m_lock;
  bool m_held;
};

class Session final : public FirmwarePort {
public:
  Session(Console& console, int fd, const SessionLimits& limits)
      : m_console(console), m_channel(fd), m_lock(console.Mutex(), std::defer_lock), m_limits(limits),
        m_idle_since(Clock::now()) {
    std::lock_guard lock(m_console.Mutex());
    m_drop_after = m_console.faults.drop_after;
    m_bytes_per_second = m_console.faults.bytes_per_second;
  }

  void Serve() {
    Firmware firmware(m_console);
    while (!m_dead) {
      if (!m_next) {
        // Between commands a connection that starts no command for the
        // idle time is closed: a PC that went away without a word (a
        // half-open connection), or one that only trickles frames that
        // start nothing, must not keep one of the server's places forever.
        if (!AwaitCommandFrame() || !ReadFrame(comms::WaitRules{})) break;
        continue;
      }
      const PendingCommand command = *m_next;
      m_next.reset();
      StartCommand();
      m_lock.lock();
      m_silent = m_console.faults.no_answer;
      m_routine_timeout = m_console.firmware_timeout_ms;
      if (!m_silent) {
        const uint8_t taken[2] = {proto::FRAME_TAKEN, command.seq};
        if (Send(taken, 0)) {
          m_in_routine = true;
          firmware.Run(command.code, *this);
          m_in_routine = false;
          FlushAnswer();
        }
      }
      m_lock.unlock();
      m_idle_since = Clock::now();
    }
    std::lock_guard lock(m_console.Mutex());
    firmware.Disconnect();
  }

  // FirmwarePort
  bool ReadBytes(std::span<uint8_t> out) override {
    while (!out.empty()) {
      if (m_dead || m_next) return false;
      if (m_in_pos < m_in.size()) {
        const size_t take = std::min(out.size(), m_in.size() - m_in_pos);
        std::memcpy(out.data(), m_in.data() + m_in_pos, take);
        m_in_pos += take;
        out = out.subspan(take);
        continue;
      }
      m_in.clear();
      m_in_pos = 0;
      FlushAnswer();
      if (!ReadFrame(RoutineWait())) return false;
    }
    return true;
  }

  void SetAnswer(uint8_t answer) override {
    if (!m_answer_owed || m_dead) return;
    m_answer_owed = false;
    const uint8_t frame[2] = {proto::FRAME_ANSWER, answer};
    Send(frame, 1);
  }

  bool WriteBytes(std::span<const uint8_t> bytes) override {
    if (m_dead || m_next) return false;
    if (m_out.size() - m_out_pos + bytes.size() > MAX_QUEUED_OUTPUT) return false;
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    if (!FlushOutput()) return false;
    // Output that waits for the PC's leave to send it: the PC's frames
    // that are already here are taken now, so that a routine that makes
    // its output slowly (a card in a reader) sends it as it goes rather
    // than in one burst at its end.
    while (m_out_pos < m_out.size() && !m_dead && !m_next && InputWaiting())
      if (!ReadFrame(comms::WaitRules{})) return false;
    return !m_dead;
  }

private:
  void StartCommand() {
    m_in.clear();
    m_in_pos = 0;
    m_out.clear();
    m_out_pos = 0;
    m_credit = 0;
    m_answer_owed = false;
    m_rate_start = std::chrono::steady_clock::now();
    m_rate_start_bytes = m_sent;
  }

  // Waits for the first byte of a frame between commands. False when the
  // connection is to end: the idle time has run out since the last command,
  // or another connection waits for a place and this one has gone a frame
  // deadline without a command.
  bool AwaitCommandFrame() {
    Unlocked unlocked(m_lock);
    const auto idle_end = m_limits.idle_timeout_ms == 0
                              ? Clock::time_point::max()
                              : m_idle_since + std::chrono::milliseconds(m_limits.idle_timeout_ms);
    const auto yield_from = m_idle_since + std::chrono::milliseconds(m_limits.frame_deadline_ms);
    for (;;) {
      const auto now = Clock::now();
      if (now >= idle_end) return false;
      int slice = 1000;
      if (m_limits.place_wanted && m_limits.frame_deadline_ms != 0) {
        if (now >= yield_from && m_limits.place_wanted()) return false;
        slice = PLACE_CHECK_MS;
      }
      if (idle_end != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle_end - now).count() + 1;
        slice = static_cast<int>(std::min<long long>(slice, left));
      }
      // Frames that start nothing come and go here without resetting the
      // clocks above.
      if (m_channel.HasInput()) return true;
      pollfd p{m_channel.Fd(), POLLIN, 0};
      const int n = poll(&p, 1, slice);
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) return true; // a byte, or the end of the connection: the read tells
    }
  }

  // Reads and handles one frame, whose first byte is waited for under
  // `rules`; the rest must follow within the frame deadline. False when the
  // connection is over or the wait ran out.
  bool ReadFrame(const comms::WaitRules& first_byte) {
    uint8_t type = 0;
    if (!Recv({&type, 1}, first_byte)) return false;
    const comms::WaitRules rules = RestOfFrame(first_byte);
    switch (type) {
    case proto::FRAME_COMMAND: {
      uint8_t b[2];
      if (!RecvRest(b, rules)) return false;
      m_next = PendingCommand{b[0], b[1]};
      return true;
    }
    case proto::FRAME_ASK_BYTE: {
      uint8_t value = 0;
      if (!RecvRest({&value, 1}, rules)) return false;
      if (m_in_routine && !m_silent) {
        m_in.push_back(value);
        m_answer_owed = true;
      }
      return true;
    }
    case proto::FRAME_DATA: {
      uint8_t b[2];
      if (!RecvRest(b, rules)) return false;
      const size_t size = base::LoadU16LE(b);
      if (size == 0 || size > proto::MAX_PIECE) return Fail();
      const size_t at = m_in.size();
      m_in.resize(at + size);
      if (!RecvRest({m_in.data() + at, size}, rules)) return false;
      if (!m_in_routine || m_silent) m_in.resize(at); // nobody reads it
      return true;
    }
    case proto::FRAME_RECEIVE: {
      uint8_t b[4];
      if (!RecvRest(b, rules)) return false;
      if (m_silent) return true;
      m_credit += base::LoadU32LE(b);
      const uint64_t sent = m_sent;
      if (!FlushOutput()) return false;
      // The PC taking a command's output is still busy with that command.
      if (m_sent != sent) m_idle_since = Clock::now();
      return true;
    }
    default:
      return Fail(); // not our protocol
    }
  }

  // The rules for a routine's wait for the PC's next frame: the routine's
  // time-out of silence, and, while another connection waits for a place,
  // no more than a frame deadline (an honest PC answers a routine at once).
  comms::WaitRules RoutineWait() const {
    comms::WaitRules rules{m_routine_timeout, {}};
    if (!m_limits.place_wanted || m_limits.frame_deadline_ms == 0) return rules;
    const auto yield_from = Clock::now() + std::chrono::milliseconds(m_limits.frame_deadline_ms);
    rules.stop = [yield_from, &wanted = m_limits.place_wanted] {
      return Clock::now() >= yield_from && wanted();
    };
    return rules;
  }

  // The rules for the rest of a frame whose first byte has just come: all
  // of it within the frame deadline, counted from now.
  comms::WaitRules RestOfFrame(const comms::WaitRules& first_byte) const {
    if (m_limits.frame_deadline_ms == 0) return first_byte;
    const auto end = Clock::now() + std::chrono::milliseconds(m_limits.frame_deadline_ms);
    return comms::WaitRules{m_limits.frame_deadline_ms, [end] { return Clock::now() >= end; }};
  }

  // The rest of a frame whose type byte has arrived: a wait that runs out
  // here would leave the stream in mid-frame, so it ends the connection.
  bool RecvRest(std::span<uint8_t> out, const comms::WaitRules& rules) {
    if (Recv(out, rules)) return true;
    return Fail();
  }

  bool Recv(std::span<uint8_t> out, const comms::WaitRules& rules) {
    if (m_dead) return false;
    Unlocked unlocked(m_lock);
    const IoResult r = m_channel.Read(out, rules);
    if (r == IoResult::Closed) m_dead = true;
    if (r == IoResult::Cancelled) return Fail(); // a deadline of ours ran out
    return r == IoResult::Ok;
  }

  // Sends a frame whose last `payload` bytes count towards the drop fault.
  bool Send(std::span<const uint8_t> frame, size_t payload) {
    if (m_dead) return false;
    Unlocked unlocked(m_lock);
    if (m_drop_after != 0 && payload != 0 && m_sent + payload >= m_drop_after) {
      // Let the PC see the bytes up to the limit, then hang up.
      const size_t allowed = m_drop_after - m_sent;
      m_channel.Write(frame.first(frame.size() - payload + allowed), comms::WaitRules{m_routine_timeout, {}});
      return Fail();
    }
    if (m_bytes_per_second != 0 && payload != 0) {
      // Hold the frame back until the bytes sent so far have had their time.
      const auto due = m_rate_start + std::chrono::microseconds((m_sent - m_rate_start_bytes) * 1000000 /
                                                                m_bytes_per_second);
      std::this_thread::sleep_until(due);
    }
    if (m_channel.Write(frame, comms::WaitRules{m_routine_timeout, {}}) != IoResult::Ok) return Fail();
    m_sent += payload;
    return true;
  }

  bool InputWaiting() {
    if (m_channel.HasInput()) return true;
    pollfd p{m_channel.Fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  bool FlushOutput() {
    while (m_credit > 0 && m_out_pos < m_out.size()) {
      const size_t size = std::min<uint64_t>({m_credit, m_out.size() - m_out_pos, proto::MAX_PIECE});
      m_frame.resize(3 + size);
      m_frame[0] = proto::FRAME_DATA;
      base::StoreU16LE(&m_frame[1], static_cast<uint16_t>(size));
      std::memcpy(&m_frame[3], m_out.data() + m_out_pos, size);
      if (!Send(m_frame, size)) return false;
      m_out_pos += size;
      m_credit -= size;
    }
    if (m_out_pos == m_out.size()) {
      m_out.clear();
      m_out_pos = 0;
    }
    return true;
  }

  void FlushAnswer() { SetAnswer(0); }

  bool Fail() {
    m_dead = true;
    m_channel.Close();
    return false;
  }

  Console& m_console;
  comms::Channel m_channel;
  // Held while a command runs, let go around every wait (see Unlocked).
  std::unique_lock<std::mutex> m_lock;
  SessionLimits m_limits;
  // When the last command ended, or its answer last went out (or the
  // connection started): where the idle time-out counts from.
  Clock::time_point m_idle_since;
  bool m_dead = false;
  bool m_silent = false;
  bool m_in_routine = false;
  bool m_answer_owed = false;
  uint32_t m_routine_timeout = 10000;
  uint32_t m_drop_after = 0;
  uint32_t m_bytes_per_second = 0;
  // The slow cable's clock starts anew with every command.
  std::chrono::steady_clock::time_point m_rate_start;
  uint64_t m_rate_start_bytes = 0;
  uint64_t m_sent = 0;
  std::optional<PendingCommand> m_next;
  std::vector<uint8_t> m_in;
  size_t m_in_pos = 0;
  std::vector<uint8_t> m_out;
  size_t m_out_pos = 0;
  uint64_t m_credit = 0;
  std::vector<uint8_t> m_frame;
};

} // namespace

void ServeConnection(Console& console, int fd, const SessionLimits& limits) {
  Session session(console, fd, limits);
  session.Serve();
}

} // namespace cartsim
