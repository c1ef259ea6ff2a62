#pragma once

// The memory card as the card manager addresses it, and the files it
// reads and writes.
//
// A card is 131072 bytes: 16 blocks of 8192 bytes, each 64 frames of 128
// bytes. Block 0 holds the card's own directory; blocks 1-15 hold files,
// counted from 0 as data blocks (data block k starts at frame (k + 1) * 64).
// A card image file is those 131072 bytes, frame 0 first, with no header.
//
// A save file is a 54-byte name header (the file's name on the card, ASCII,
// NUL-terminated, zero-filled) followed by the file's whole blocks, which
// start with the save header:
//   0x00  2  magic "SC"
//   0x02  1  icon display flag: low two bits = number of icon frames (1-3)
//   0x03  1  block number
//   0x04 64  title, Shift-JIS, NUL-terminated when shorter
//   0x60 32  palette: 16 colours, 16 bits each, little-endian (red bits
//            0-4, green 5-9, blue 10-14; bit 15 unused)
//   0x80 128 x 3  icon frames: 16 rows of 8 bytes, top row first, low
//            nibble = left pixel, each nibble a palette index

#include <cstddef>
#include <cstdint>

namespace cardvault {

inline constexpr size_t CARD_SIZE = 131072;
inline constexpr size_t BLOCK_SIZE = 8192;
inline constexpr size_t FRAME_SIZE = 128;
inline constexpr size_t FRAMES_PER_BLOCK = BLOCK_SIZE / FRAME_SIZE;
inline constexpr size_t DATA_BLOCKS = 15; // blocks that hold files
inline constexpr size_t MAX_FILES = 15;   // one file per data block at most

inline constexpr size_t NAME_HEADER_SIZE = 54;
inline constexpr size_t MAX_NAME_LENGTH = 23; // characters before the NUL
inline constexpr size_t MAX_SAVE_FILE_SIZE = NAME_HEADER_SIZE + DATA_BLOCKS * BLOCK_SIZE;

// Offsets inside a save header (the first block of a file).
inline constexpr size_t HEADER_MAGIC = 0x00;
inline constexpr size_t HEADER_ICON_FLAG = 0x02;
inline constexpr size_t HEADER_TITLE = 0x04;
inline constexpr size_t HEADER_TITLE_SIZE = 64;
inline constexpr size_t HEADER_PALETTE = 0x60;
inline constexpr size_t HEADER_ICON_FRAMES = 0x80;
inline constexpr size_t ICON_FRAME_SIZE = 128;
inline constexpr size_t MAX_ICON_FRAMES = 3;

// What icon loading reads of each file: the header frame and the first
// icon frame.
inline constexpr size_t ICON_HEADER_READ = 256;

} // namespace cardvault
