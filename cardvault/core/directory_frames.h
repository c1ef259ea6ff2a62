#pragma once

// The card's own bookkeeping in block 0, as raw frames (the card's geometry
// is base/card_geometry.h's). Little-endian.
//   frame 0       header: "MC", zeros, byte 0x7F = XOR of bytes 0x00-0x7E
//   frames 1-15   directory frame of data block 0-14:
//                   0x00 u32  allocation state (FrameState)
//                   0x04 u32  file size in bytes (first block only)
//                   0x08 u16  next data block of the file, 0xFFFF for none
//                   0x0A      file name, ASCII, NUL-terminated, at most 20
//                             characters (first block only)
//                   0x7F u8   XOR of bytes 0x00-0x7E
//   frames 16-35  broken-frame list: u32 0xFFFFFFFF at 0x00 and u16 0xFFFF
//                 at 0x08 when no frame is broken, with the same checksum
//   frame 63      a copy of frame 0
//
// A delete only moves a file's frames from the 0x5N states to the 0xAN
// ones: its blocks keep the data until a new file takes them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/card_geometry.h"

namespace cardvault {

// Frames 0-15: the header and the 15 directory frames.
inline constexpr size_t DIRECTORY_FRAME_COUNT = 1 + base::CARD_DATA_BLOCKS;
inline constexpr size_t DIRECTORY_BYTES = DIRECTORY_FRAME_COUNT * base::CARD_FRAME_SIZE;

inline constexpr size_t FRAME_STATE = 0x00;
inline constexpr size_t FRAME_SIZE_FIELD = 0x04;
inline constexpr size_t FRAME_NEXT = 0x08;
inline constexpr size_t FRAME_NAME = 0x0A;
inline constexpr size_t FRAME_CHECKSUM = 0x7F;
inline constexpr uint16_t FRAME_NO_NEXT = 0xFFFF;

using FrameState = base::DirectoryState;

// One directory frame as read (`frame` is 128 bytes).
struct DirectoryFrame {
  uint8_t state = 0;
  uint32_t size = 0;
  uint16_t next = FRAME_NO_NEXT;
  std::string name; // bytes up to the NUL, at most 21 of them

  static DirectoryFrame From(std::span<const uint8_t> frame);
};

// XOR of bytes 0x00-0x7E of a 128-byte frame.
uint8_t FrameChecksum(std::span<const uint8_t> frame);
// Recomputes byte 0x7F of the frame.
void SealFrame(std::span<uint8_t> frame);

// The directory frame of data block `block` (0-14) in `directory` (frames
// 0-15, DIRECTORY_BYTES; a whole card image will do).
std::span<const uint8_t> FrameOfBlock(std::span<const uint8_t> directory, size_t block);
std::span<uint8_t> FrameOfBlock(std::span<uint8_t> directory, size_t block);

// The blocks of the live save whose first frame is `first_block`, first
// first, following the next fields up to the 0xFFFF; `intact` (when given)
// is false when the chain points outside the card, loops, or runs through
// a frame that is not a middle or last one.
std::vector<uint8_t> ChainOf(std::span<const uint8_t> directory, uint8_t first_block, bool* intact = nullptr);

// A freshly formatted card: the header (and its copy in frame 63), every
// directory frame free, no broken frame, all data bytes zero.
std::vector<uint8_t> FormattedCardImage();

} // namespace cardvault
