#pragma once

// A memory card as the console lays it out.
//
// 131072 bytes: 16 blocks of 8192 bytes, each 64 frames of 128 bytes.
// Block 0 is the card's own bookkeeping; blocks 1-15 hold files, counted
// from 0 as data blocks (data block k is card block k + 1).
//
// Block 0, frame by frame:
//   frame 0       header: "MC", zeros, byte 0x7F = XOR of bytes 0x00-0x7E
//   frames 1-15   directory frame of data block 0-14:
//                   0x00 u32  allocation state (see DirState)
//                   0x04 u32  file size in bytes (first block only)
//                   0x08 u16  next data block of the file, 0xFFFF for the last
//                   0x0A      file name, ASCII, NUL-terminated, at most 20
//                             characters (first block only)
//                   0x7F u8   XOR of bytes 0x00-0x7E
//   frames 16-35  broken-frame list: u32 0xFFFFFFFF at 0x00 and u16 0xFFFF
//                 at 0x08 when no frame is broken, with the same checksum
//   frame 63      a copy of frame 0
//
// Every change made through this class recomputes the checksums of the
// frames it touches. Frames read from an outside image are taken as they are:
// a wrong checksum does not hide a file (other tools write images with stale
// checksums, and the owner still wants to see and copy the file).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/card_geometry.h"

namespace cartsim {

using base::CARD_BLOCK_SIZE;
using base::CARD_DATA_BLOCKS;
using base::CARD_FRAME_SIZE;
using base::CARD_FRAMES;
using base::CARD_SIZE;
inline constexpr size_t CARD_MAX_NAME_LENGTH = base::CARD_SAVE_NAME_LENGTH;

// Byte 0 of a directory frame (bytes 1-3 are zero).
using DirState = base::DirectoryState;

enum class CardError {
  None,
  BadFileNumber, // no file at that position of the directory
  BadName,       // empty, or longer than the directory holds
  NameExists,    // a file of that name is already on the card
  BadLength,     // no data, or more than 15 blocks
  NoSpace,       // fewer free blocks than the file needs
  BrokenFile,    // the file's block chain is damaged
};

// One file, found from its first block's directory frame.
struct CardFile {
  std::string name;            // bytes as stored, up to the NUL
  uint32_t size = 0;           // as stored in the first frame
  uint8_t first_block = 0;     // data block index 0-14
  std::vector<uint8_t> blocks; // the chain's data blocks, first one first
  bool intact = true;          // false when the chain breaks off or loops
};

class MemoryCard {
public:
  // A freshly formatted card.
  MemoryCard();

  // The card held in a raw image; nothing unless it is exactly CARD_SIZE bytes.
  static std::optional<MemoryCard> FromImage(std::span<const uint8_t> image);

  std::span<const uint8_t> Bytes() const { return m_bytes; }
  // Raw access for whole-card writes; the caller keeps to the card's size.
  std::span<uint8_t> MutableBytes() { return m_bytes; }

  void Format();
  // The header frame starts with "MC".
  bool IsFormatted() const;

  // Files in directory order: by the position of their first block. A file's
  // number is its index in this list.
  std::vector<CardFile> Files() const;
  size_t FreeBlocks() const;

  // The file's blocks, concatenated.
  std::optional<std::vector<uint8_t>> ReadFile(size_t file_number, CardError* error = nullptr) const;

  // Whether a file of that name and block count can be written now.
  CardError CheckNewFile(std::span<const uint8_t> name, size_t block_count) const;
  // Writes `data` (whole blocks, 1 to 15 of them) as a new file into the
  // lowest free blocks, linked in ascending order.
  CardError WriteFile(std::span<const uint8_t> name, std::span<const uint8_t> data);
  // Marks every block of the file deleted.
  CardError DeleteFile(size_t file_number);

  // Directory frame of data block k (0-14).
  std::span<const uint8_t> DirectoryFrame(size_t k) const;

  static uint8_t FrameChecksum(std::span<const uint8_t> frame);

private:
  std::span<uint8_t> Frame(size_t index);
  void SetDirectoryFrame(size_t k, DirState state, uint32_t size, uint16_t next,
                         std::span<const uint8_t> name);
  void SealFrame(size_t index);

  std::vector<uint8_t> m_bytes;
};

} // namespace cartsim
