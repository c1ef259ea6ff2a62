#pragma once

// The console's memory card: 131072 bytes in 16 blocks of 8192 bytes, each
// block 64 frames of 128 bytes. Block 0 holds the directory, blocks 1-15
// the saves (data blocks 0-14: data block k is card block k + 1), so a card
// holds at most 15 saves. A save's name on the card is at most 20
// characters. A raw card image is these bytes in order, block 0 first.

#include <cstddef>
#include <cstdint>

namespace base {

inline constexpr size_t CARD_FRAME_SIZE = 128;
inline constexpr size_t CARD_FRAMES_PER_BLOCK = 64;
inline constexpr size_t CARD_BLOCK_SIZE = CARD_FRAME_SIZE * CARD_FRAMES_PER_BLOCK; // 8192
inline constexpr size_t CARD_BLOCKS = 16;
inline constexpr size_t CARD_SIZE = CARD_BLOCK_SIZE * CARD_BLOCKS; // 131072
inline constexpr size_t CARD_FRAMES = CARD_SIZE / CARD_FRAME_SIZE;
inline constexpr size_t CARD_DATA_BLOCKS = CARD_BLOCKS - 1; // 15: blocks that hold saves, and the most saves
inline constexpr size_t CARD_SAVE_NAME_LENGTH = 20;         // characters, before the NUL
static_assert(CARD_BLOCK_SIZE == 8192 && CARD_SIZE == 131072);

// Byte 0 of a directory frame: the state of its data block (bytes 1-3 are
// zero). A delete turns a save's states 0x5N into 0xAN and leaves the rest.
enum class DirectoryState : uint8_t {
  First = 0x51,  // first or only block of a file
  Middle = 0x52, // a block between the first and the last
  Last = 0x53,   // last block of a file of two or more blocks
  Free = 0xA0,
  DeletedFirst = 0xA1,
  DeletedMiddle = 0xA2,
  DeletedLast = 0xA3,
};

} // namespace base
