#pragma once

// A card reader speaking the open readers' serial protocol
// (reader_protocol.h) or the DexDrive's (dexdrive_protocol.h): found by
// asking it, then one frame at a time.
//
// Connect sends identify again and again until the reader answers or the
// start-up deadline passes, since many boards reset when their port opens
// and hear nothing until they are up. When none answers, it tries the
// DexDrive's start-up at that drive's speed. Every later exchange has a time-out
// for the silence between bytes; a frame whose checksum or status is bad
// is asked for again (`retries` more times) before it fails. Every failure
// names the device and, for a frame, its number.

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "cardreader/reader_protocol.h"
#include "cardreader/serial_port.h"

namespace cardreader {

using Frame = std::array<uint8_t, READER_FRAME_SIZE>;

struct ReaderTimeouts {
  Clock::duration start_up = std::chrono::seconds(3); // identify retried until then
  Clock::duration identify_try = std::chrono::milliseconds(250);
  // Silence within an answer. A frame that fails all its tries fails
  // within about (retries + 1) x byte, well inside the link's own time-out,
  // so that the PC hears of the failure rather than of a silent cartridge.
  Clock::duration byte = std::chrono::milliseconds(500);
  int retries = 2; // more tries of a bad frame
};

enum class ReaderKind { OpenReader, DexDrive };

class ReaderClient {
public:
  // Opens the device and asks what it is.
  static base::Result<ReaderClient> Connect(const std::string& path, ReaderTimeouts timeouts = {});
  // Over a line already open (the tests' pseudo-terminals).
  static base::Result<ReaderClient> Connect(SerialPort port, ReaderTimeouts timeouts = {});

  const std::string& Device() const { return m_port.Name(); }
  uint8_t Version() const { return m_version; }
  ReaderKind Kind() const { return m_kind; }
  // "card reader, firmware 0.7", "DexDrive, firmware 1.12"
  std::string Description() const;

  base::Result<Frame> ReadFrame(uint16_t frame);
  base::Status WriteFrame(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data);

  // Frame exchanges since the connection (retries included), for the
  // benchmark's count of what a listing needed.
  size_t FramesRead() const { return m_frames_read; }
  size_t FramesWritten() const { return m_frames_written; }

private:
  ReaderClient(SerialPort port, ReaderTimeouts timeouts) : m_port(std::move(port)), m_timeouts(timeouts) {}
  base::Status Identify();
  // The DexDrive's side (dexdrive_exchange.cpp).
  base::Status StartDexDrive();
  base::Result<uint8_t> DexAnswerType(uint16_t frame);
  base::Result<Frame> DexReadOnce(uint16_t frame);
  base::Status DexWriteOnce(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data);
  base::Result<Frame> ReadOnce(uint16_t frame);
  base::Status WriteOnce(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data);

  SerialPort m_port;
  ReaderTimeouts m_timeouts;
  ReaderKind m_kind = ReaderKind::OpenReader;
  uint8_t m_version = 0;
  size_t m_frames_read = 0;
  size_t m_frames_written = 0;
};

} // namespace cardreader
