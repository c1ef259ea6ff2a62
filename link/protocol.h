#pragma once

// Frame layout of the link's byte protocol (described in PROTOCOL.md).
// Every frame starts with its type byte; multi-byte fields are little-endian.

#include <cstddef>
#include <cstdint>

namespace comms::protocol {

// PC to cartridge.
inline constexpr uint8_t FRAME_COMMAND = 'C';  // seq, code: start a command
inline constexpr uint8_t FRAME_ASK_BYTE = 'B'; // value: one byte that gets an answer
inline constexpr uint8_t FRAME_RECEIVE = 'R';  // u32 count: the PC takes that many more bytes
// Both ways: u16 length (1..MAX_PIECE), then the bytes.
inline constexpr uint8_t FRAME_DATA = 'D';
// Cartridge to PC.
inline constexpr uint8_t FRAME_TAKEN = 'K';  // seq: the command of that seq has started
inline constexpr uint8_t FRAME_ANSWER = 'A'; // value: answer to the last asked byte

// Largest payload of one data frame; also the piece size of block transfers.
inline constexpr size_t MAX_PIECE = 16384;

// Block checksum: the 16-bit sum of the block's bytes.
inline uint16_t AddToChecksum(uint32_t checksum, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) checksum += data[i];
  return static_cast<uint16_t>(checksum);
}

} // namespace comms::protocol
