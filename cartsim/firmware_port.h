#pragma once

// The cartridge's end of the link, as a firmware routine sees it.
//
// A command starts when the PC sends its command code (SendMarvexComm); the
// firmware then runs the routine for that code, which reads the bytes the
// PC sends and writes the bytes the PC receives, strictly in order:
//   - Read* returns the bytes of the PC's SendByte, SendWord (2 bytes,
//     little-endian), SendDWord (4 bytes, little-endian) and SendBlock.
//   - Write* queues the bytes of the PC's RecByte, RecWord, RecDWord and
//     RecBlock (same byte order).
//   - Every byte the PC sends with SendByte gets one answer byte back, which
//     SendByte returns. The routine sets it with SetAnswer() after reading
//     that byte; a byte the routine never answers is answered with 0.
//
// Every call blocks until the PC side has acted, with the console's mutex
// let go meanwhile (see Service::Run). A false result means the
// link is gone: the connection dropped, the wait timed out, or the PC began
// a new command. The routine must then return at once.

#include <cstdint>
#include <span>

namespace cartsim {

class FirmwarePort {
public:
  virtual ~FirmwarePort() = default;

  virtual bool ReadBytes(std::span<uint8_t> out) = 0;
  virtual void SetAnswer(uint8_t answer) = 0;
  virtual bool WriteBytes(std::span<const uint8_t> bytes) = 0;

  bool ReadByte(uint8_t& value) { return ReadBytes({&value, 1}); }
  bool ReadWord(uint16_t& value) {
    uint8_t b[2];
    if (!ReadBytes(b)) return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool ReadDWord(uint32_t& value) {
    uint8_t b[4];
    if (!ReadBytes(b)) return false;
    value = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
  }
  bool WriteByte(uint8_t value) { return WriteBytes({&value, 1}); }
  bool WriteWord(uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return WriteBytes(b);
  }
  bool WriteDWord(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(b);
  }
};

} // namespace cartsim
