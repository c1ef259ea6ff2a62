/*
 * Finds out what kind of reader is on a serial line and then exchanges single frames with it.
 * Connect runs Identify first and turns to StartDexDrive only when that ends in Unsupported.
 * ReadFrame and WriteFrame are retry loops around ReadOnce and WriteOnce, which hand over to the
 * DexDrive versions according to m_kind. A broken exchange can leave bytes on the line, so the
 * loops discard input before they ask again.
 */
#include "cardreader/reader_client.h"

#include <algorithm>

#include "cardreader/dexdrive_protocol.h"
#include "cardreader/reader_messages.h"

namespace cardreader {
namespace {

using base::Error;
using base::ErrorCode;

} // namespace

base::Result<ReaderClient> ReaderClient::Connect(const std::string& path, ReaderTimeouts timeouts) {
  auto port = SerialPort::Open(path, READER_BAUD);
  if (!port) return port.Failure();
  return Connect(std::move(*port), timeouts);
}

base::Result<ReaderClient> ReaderClient::Connect(SerialPort port, ReaderTimeouts timeouts) {
  // The client owns the line from here, so each failure return below also closes it.
  ReaderClient client(std::move(port), timeouts);
  base::Status identified = client.Identify();
  if (identified) return client;
  // A line that went away, or a reader that says too much, is no DexDrive.
  if (identified.Failure().Code() != ErrorCode::Unsupported) return identified.Failure();
  if (base::Status slower = client.m_port.SetBaud(DEX_BAUD); !slower) return slower.Failure();
  base::Status dexdrive = client.StartDexDrive();
  if (dexdrive) return client;
  std::string also = dexdrive.Failure().Message();
  // Both messages start with the device's name; the second loses it, with the two characters of ":
  // ", before they are joined.
  if (also.rfind(client.Device() + ": ", 0) == 0) also.erase(0, client.Device().size() + 2);
  return Error(ErrorCode::Unsupported, identified.Failure().Message() + "; " + also);
}

std::string ReaderClient::Description() const {
  // The byte splits into two, four and two bits: 0x46 gives 1, 1 and 2, shown as 1.12.
  if (m_kind == ReaderKind::DexDrive)
    return "DexDrive, firmware " + std::to_string(m_version >> 6) + "." + std::to_string((m_version >> 2) & 15) +
           std::to_string(m_version & 3);
  return "card reader, firmware " + std::to_string(m_version >> 4) + "." + std::to_string(m_version & 15);
}

// Asks at least once, even with a start_up of zero. With the default times a silent line is asked
// about twelve times, 250 ms apart over 3 s. The error code steers Connect: Unsupported lets it
// try the DexDrive, any other code ends the search.
base::Status ReaderClient::Identify() {
  const auto deadline = Clock::now() + m_timeouts.start_up;
  std::string last = m_port.Name() + ": no answer to identify";
  do {
    // A late answer to the previous try would otherwise be read as the start of this one.
    m_port.Discard(std::chrono::milliseconds(0));
    const uint8_t command = READER_IDENTIFY;
    if (base::Status sent = m_port.Write({&command, 1}, m_timeouts.byte); !sent) return sent;
    std::array<uint8_t, READER_IDENTITY.size()> answer{};
    base::Status got = m_port.Read(answer, m_timeouts.identify_try);
    if (got && answer == READER_IDENTITY) {
      const uint8_t version_command = READER_VERSION;
      if (base::Status sent = m_port.Write({&version_command, 1}, m_timeouts.byte); !sent) return sent;
      uint8_t version = 0;
      if (base::Status v = m_port.Read({&version, 1}, m_timeouts.byte); !v) return v;
      m_version = version;
      // Anything more after the version byte is not a reader we know.
      std::array<uint8_t, 1> extra{};
      // Silence is the good outcome here, so each successful identify takes these 50 ms longer.
      if (m_port.Read(extra, std::chrono::milliseconds(50)))
        return Error(ErrorCode::BadFormat, m_port.Name() + ": answers more than a card reader does");
      return {};
    }
    // Kept through later silent tries, so the final message still tells that something answered.
    if (got) last = m_port.Name() + ": not a card reader (it answers identify with something else)";
    // A time-out and a lost line both carry the code Io, so only the text tells them apart. It
    // must match the wording in SerialPort::Read, or a lost line would be asked until the
    // deadline.
    if (!got && got.Failure().Message().find("went away") != std::string::npos) return got;
  } while (Clock::now() < deadline);
  return Error(ErrorCode::Unsupported, last);
}

base::Result<Frame> ReaderClient::ReadOnce(uint16_t frame) {
  if (m_kind == ReaderKind::DexDrive) return DexReadOnce(frame);
  // Counted before sending, so failed tries count too.
  ++m_frames_read;
  const uint8_t command[3] = {READER_READ_FRAME, static_cast<uint8_t>(frame >> 8), static_cast<uint8_t>(frame)};
  if (base::Status sent = m_port.Write(command, m_timeouts.byte); !sent) return OnFrame(sent.Failure(), m_port.Name(), frame);
  std::array<uint8_t, READER_FRAME_SIZE + 2> answer{};
  if (base::Status got = m_port.Read(answer, m_timeouts.byte); !got) return OnFrame(got.Failure(), m_port.Name(), frame);
  Frame data{};
  std::copy_n(answer.begin(), READER_FRAME_SIZE, data.begin());
  const uint8_t checksum = answer[READER_FRAME_SIZE];
  const uint8_t status = answer[READER_FRAME_SIZE + 1];
  if (status == FRAME_BAD_SECTOR)
    return Error(ErrorCode::Refused, m_port.Name() + ": " + FrameName(frame) + ": bad sector");
  if (status != FRAME_GOOD)
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": status " + Hex(status));
  // The frame number is part of the sum: frame 300 is sent as 0x01 0x2C and starts it at 0x2D, so
  // data belonging to another frame number normally fails here.
  if (checksum != FrameExchangeChecksum(frame, data))
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": wrong checksum");
  return data;
}

base::Result<Frame> ReaderClient::ReadFrame(uint16_t frame) {
  base::Result<Frame> result = ReadOnce(frame);
  // With the default of 2 retries a frame gets three tries. Refusals such as a bad sector are
  // repeated like any other failure.
  for (int i = 0; i < m_timeouts.retries && !result; ++i) {
    // Whatever was left of a broken answer must not start the next one.
    m_port.Discard(std::chrono::milliseconds(20));
    result = ReadOnce(frame);
  }
  return result;
}

base::Status ReaderClient::WriteOnce(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data) {
  if (m_kind == ReaderKind::DexDrive) return DexWriteOnce(frame, data);
  ++m_frames_written;
  // The constant counts both directions, 133 bytes; without the status byte that comes back, 132
  // are sent.
  std::array<uint8_t, WRITE_EXCHANGE_BYTES - 1> command{};
  command[0] = READER_WRITE_FRAME;
  command[1] = static_cast<uint8_t>(frame >> 8);
  command[2] = static_cast<uint8_t>(frame);
  std::copy(data.begin(), data.end(), command.begin() + 3);
  command[3 + READER_FRAME_SIZE] = FrameExchangeChecksum(frame, data);
  if (base::Status sent = m_port.Write(command, m_timeouts.byte); !sent) return OnFrame(sent.Failure(), m_port.Name(), frame);
  uint8_t status = 0;
  if (base::Status got = m_port.Read({&status, 1}, m_timeouts.byte); !got) return OnFrame(got.Failure(), m_port.Name(), frame);
  switch (status) {
  case FRAME_GOOD: return {};
  case FRAME_BAD_CHECKSUM:
    return Error(ErrorCode::Refused, m_port.Name() + ": " + FrameName(frame) + ": the reader got a wrong checksum");
  case FRAME_BAD_SECTOR:
    return Error(ErrorCode::Refused, m_port.Name() + ": " + FrameName(frame) + ": bad sector");
  default:
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": status " + Hex(status));
  }
}

base::Status ReaderClient::WriteFrame(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data) {
  base::Status result = WriteOnce(frame, data);
  for (int i = 0; i < m_timeouts.retries && !result; ++i) {
    // A late status byte from the failed try would otherwise be taken as the answer to this one.
    m_port.Discard(std::chrono::milliseconds(20));
    result = WriteOnce(frame, data);
  }
  return result;
}

} // namespace cardreader
