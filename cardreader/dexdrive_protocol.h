#pragma once

// The serial protocol of the DexDrive, at 38,400 baud, 8N1. Every command
// and every answer starts with the three bytes "IAI" and a type byte.
//
//   0x00 start-up   17 bytes of any content -> 0x40 identity: a byte the
//                   drive derives from the 17, the model ("PSX"), the
//                   firmware version packed as xxyyyyzz (x.yz)
//   0x27 wake       sent within about 100 ms of the identity; until then
//                   the drive answers every other command 0x20 (not
//                   started). The PSX model answers it 0x21.
//   0x01 status     -> 0x22 no card, or 0x23 and a byte: 0x10 while the
//                   card has not been written since it was put in, else 0
//   0x02 read       frame low byte, frame high byte
//                   -> 0x41, 128 data bytes, checksum; or 0x22 no card
//   0x04 write      frame high byte, frame low byte, the two with their
//                   bits in reverse order, 128 data bytes, checksum
//                   -> 0x28 written, 0x29 written (the same as before),
//                   0x22 no card, 0x21 refused (a wrong checksum or frame)
//
// The read checksum is the XOR of the two frame bytes and the data; the
// write checksum the XOR of every byte after the type byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cardreader {

inline constexpr std::array<uint8_t, 3> DEX_PREFIX = {'I', 'A', 'I'};
inline constexpr unsigned DEX_BAUD = 38400;

inline constexpr uint8_t DEX_START = 0x00;
inline constexpr uint8_t DEX_STATUS = 0x01;
inline constexpr uint8_t DEX_READ = 0x02;
inline constexpr uint8_t DEX_WRITE = 0x04;
inline constexpr uint8_t DEX_WAKE = 0x27;

inline constexpr uint8_t DEX_NOT_STARTED = 0x20;
inline constexpr uint8_t DEX_REFUSED = 0x21;
inline constexpr uint8_t DEX_NO_CARD = 0x22;
inline constexpr uint8_t DEX_CARD = 0x23;
inline constexpr uint8_t DEX_WRITTEN = 0x28;
inline constexpr uint8_t DEX_WRITTEN_SAME = 0x29;
inline constexpr uint8_t DEX_IDENTITY = 0x40;
inline constexpr uint8_t DEX_DATA = 0x41;

inline constexpr size_t DEX_START_BYTES = 17;
// The 17 bytes the drive's own software sends at start-up.
inline constexpr std::array<uint8_t, DEX_START_BYTES> DEX_START_KEY = {
    0x10, 0x29, 0x23, 0xbe, 0x84, 0xe1, 0x6c, 0xd6, 0xae, 0x52, 0x90, 0x49, 0xf1, 0xf1, 0xbb, 0xe9, 0xeb};
inline constexpr std::array<uint8_t, 3> DEX_MODEL = {'P', 'S', 'X'};

// Header (prefix and type) of every command and answer.
inline constexpr size_t DEX_HEADER = 4;
// After the header: the identity's derived byte, model and version.
inline constexpr size_t DEX_IDENTITY_BYTES = 5;
// A write's arguments: four frame bytes, the data, the checksum.
inline constexpr size_t DEX_WRITE_ARGS = 4 + 128 + 1;

inline uint8_t BitsReversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= static_cast<uint8_t>(0x80u >> i);
  return r;
}

inline uint8_t XorOf(std::span<const uint8_t> bytes, uint8_t start = 0) {
  for (uint8_t b : bytes) start ^= b;
  return start;
}

} // namespace cardreader
