#pragma once

// The serial protocol of the open Arduino and Pico card readers, at
// 115,200 baud, 8 data bits, no parity, one stop bit.
//
//   0xA0 identify      -> the six bytes "MCDINO"
//   0xA1 version       -> one byte, major in the high nibble
//   0xA2 read frame    frame high byte, frame low byte
//                      -> 128 data bytes, checksum, status
//   0xA3 write frame   frame high byte, frame low byte, 128 data bytes,
//                      checksum -> status
//   anything else      -> 0xE0
//
// The checksum is the XOR of the two frame bytes and the 128 data bytes.
// Boards that reset when the port opens answer nothing for a second or two.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cardreader {

inline constexpr uint8_t READER_IDENTIFY = 0xA0;
inline constexpr uint8_t READER_VERSION = 0xA1;
inline constexpr uint8_t READER_READ_FRAME = 0xA2;
inline constexpr uint8_t READER_WRITE_FRAME = 0xA3;
inline constexpr uint8_t READER_UNKNOWN_COMMAND = 0xE0;

inline constexpr std::array<uint8_t, 6> READER_IDENTITY = {'M', 'C', 'D', 'I', 'N', 'O'};

// Status bytes of a frame exchange.
inline constexpr uint8_t FRAME_GOOD = 0x47;
inline constexpr uint8_t FRAME_BAD_CHECKSUM = 0x4E;
inline constexpr uint8_t FRAME_BAD_SECTOR = 0xFF;

inline constexpr size_t READER_FRAME_SIZE = 128;
inline constexpr unsigned READER_BAUD = 115200;

// Bytes on the line for one frame exchange, both ways: command and address,
// then data, checksum and status.
inline constexpr size_t READ_EXCHANGE_BYTES = 3 + READER_FRAME_SIZE + 2;
inline constexpr size_t WRITE_EXCHANGE_BYTES = 3 + READER_FRAME_SIZE + 1 + 1;

inline uint8_t FrameExchangeChecksum(uint16_t frame, std::span<const uint8_t> data) {
  uint8_t x = static_cast<uint8_t>(frame >> 8) ^ static_cast<uint8_t>(frame & 0xFF);
  for (uint8_t b : data) x ^= b;
  return x;
}

} // namespace cardreader
