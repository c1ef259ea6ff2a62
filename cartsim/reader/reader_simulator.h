#pragma once

// A card reader on a pseudo-terminal, for tests and demonstrations: it
// answers as the open readers do (cardreader/reader_protocol.h), or as a
// DexDrive (cardreader/dexdrive_protocol.h), over a card image held in
// memory, with faults on request.
//
// The simulator keeps its own end of the terminal open, so a program may
// open and close the device path as often as it likes while it serves.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace cartsim {

struct ReaderFaults {
  std::optional<uint16_t> bad_checksum_frame; // read answers of it carry a wrong checksum
  std::optional<uint16_t> bad_sector_frame;   // reads and writes of it answer "bad sector"
  std::optional<uint16_t> unwritable_frame;   // writes of it are taken and answered good, but not kept
  std::optional<size_t> silent_after;         // no answer once this many bytes were sent
  bool real_baud = false;                     // bytes both ways take their time at the reader's baud rate
  bool dexdrive = false;                      // a DexDrive (38,400 baud) in place of an open reader
};

class ReaderSimulator {
public:
  // Opens a pseudo-terminal; `image` is the card (131072 bytes).
  static base::Result<std::unique_ptr<ReaderSimulator>> Create(std::vector<uint8_t> image, ReaderFaults faults = {});
  ~ReaderSimulator();

  // The device path to open as a reader.
  const std::string& Path() const { return m_path; }
  // Heard after each frame written (frame number, the card's bytes), to keep
  // an image file up to date.
  void OnWrite(std::function<void(uint16_t, std::span<const uint8_t>)> listener) { m_on_write = std::move(listener); }

  // Answers until Stop (from another thread) or a signal sets `stop`.
  void Serve(const std::atomic<bool>* stop = nullptr);
  void Stop() { m_stop = true; }

  // Only while not serving.
  const std::vector<uint8_t>& Image() const { return m_image; }
  size_t BytesSent() const { return m_sent; }

private:
  ReaderSimulator(int master, int slave, std::string path, std::vector<uint8_t> image, ReaderFaults faults);
  // Consumes whole commands from the front of `in`; false when more bytes
  // are needed.
  bool Answer(std::vector<uint8_t>& in);
  // The same as a DexDrive (dexdrive_answers.cpp).
  bool AnswerDexDrive(std::vector<uint8_t>& in);
  void ReadFrameInto(uint16_t frame, std::span<uint8_t> out) const;
  void Keep(uint16_t frame, std::span<const uint8_t> data);
  void Send(std::span<const uint8_t> bytes);
  void Pace(size_t bytes);

  int m_master;
  int m_slave;
  std::string m_path;
  std::vector<uint8_t> m_image;
  ReaderFaults m_faults;
  std::function<void(uint16_t, std::span<const uint8_t>)> m_on_write;
  std::atomic<bool> m_stop{false};
  size_t m_sent = 0;
  std::chrono::steady_clock::time_point m_line_free;
  bool m_dex_started = false;
};

} // namespace cartsim
