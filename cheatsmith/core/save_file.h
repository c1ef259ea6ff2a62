#pragma once

// Save file layout (little-endian):
//
//   file offset 0    54 bytes  name header: "CHE-", the base name of the
//                              code list file (at most 49 bytes), a NUL,
//                              zeros
//   file offset 54   L bytes   save data, whole 8192-byte card blocks
//
// Save data:
//   0x000  2   magic "SC"
//   0x002  1   icon display flag 0x11 (one icon frame)
//   0x003  1   block number 0x01
//   0x004  64  title, Shift-JIS, NUL-terminated when shorter
//   0x044  28  zero
//   0x060  32  palette, 16 x u16
//   0x080  128 icon bitmap
//   0x100  4   code block magic "MXSD"
//   0x104  1   zero
//   0x105  1   read-only: 1 when the code data is packed
//   0x106  2   zero
//   0x108  4   code data size (u32), terminator or end mark included
//   0x10C      code data, then zero padding to L

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cheatsmith/core/icon.h"

namespace cheatsmith {

inline constexpr size_t NAME_HEADER_SIZE = 54;
inline constexpr size_t MAX_BASE_NAME = 49;
inline constexpr size_t TITLE_OFFSET = 0x004;
inline constexpr size_t PALETTE_OFFSET = 0x060;
inline constexpr size_t BITMAP_OFFSET = 0x080;
inline constexpr size_t CODE_BLOCK_MAGIC_OFFSET = 0x100;
inline constexpr size_t READ_ONLY_OFFSET = 0x105;
inline constexpr size_t CODE_SIZE_OFFSET = 0x108;
inline constexpr size_t CODE_DATA_OFFSET = 0x10C;
inline constexpr uint32_t MAX_BLOCK_SIZE = 15;
// Packed code data: the save data, header and stream, and the unpacked code
// data each stay within 32 blocks.
inline constexpr size_t READ_ONLY_LIMIT = 0x40000;
inline constexpr uint32_t READ_ONLY_BLOCKS = 32;

// An empty path, icon path or comment, or one beginning with "!", means the
// default.
bool IsDefaultSetting(std::string_view setting);

// The part of `path` after its last '/' or '\' up to the first '.' of that
// file name (a '.' in a folder name does not end it).
std::string_view BaseName(std::string_view path);

std::array<uint8_t, NAME_HEADER_SIZE> BuildNameHeader(std::string_view input_path);

// The first 0x10C bytes of the save data; the code data size stays 0 until
// FinishSaveData.
std::vector<uint8_t> BuildSaveHeader(std::span<const uint8_t> comment, const Icon& icon, bool read_only);

// Stores the code data size (the bytes after 0x10C) and pads the save data
// with zeros to whole blocks: the fewest that hold it with `autosize`, else
// `block_size` blocks. Nothing when the save data is already longer, or the
// blocks would not fit the 1 MiB output area.
std::optional<size_t> FinishSaveData(std::vector<uint8_t>& save_data, bool autosize, uint32_t block_size);

// Where a data file keeps its code data.
struct CodeDataLocation {
  std::span<const uint8_t> data;
  bool packed = false; // a save file whose read-only byte is not 0
};

// A file of at least 0x142 bytes that begins with "CHE-" and holds "MXSD" at
// file offset 0x136 is a save file: its code data runs from file offset
// 0x142 to the end (the size field is not consulted). Anything else is bare
// code data.
CodeDataLocation FindCodeData(std::span<const uint8_t> file);

} // namespace cheatsmith
