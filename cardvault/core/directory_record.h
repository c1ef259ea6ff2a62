#pragma once

// The 128-byte record the cartridge reports for each file on a card
// (little-endian):
//   0   24  file name, ASCII, NUL-terminated (at most 23 characters)
//   24   4  file size in bytes; only the low 24 bits count
//   28   4  first block: data block index of the file's first block
//   32  96  the first 96 bytes of the file's save header (magic at 32,
//           icon display flag at 34, title at 36)

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cardvault {

inline constexpr size_t DIRECTORY_RECORD_SIZE = 128;
inline constexpr size_t RECORD_NAME_SIZE = 24;
inline constexpr size_t RECORD_NAME_LENGTH = RECORD_NAME_SIZE - 1; // the longest name a record carries
inline constexpr size_t RECORD_SIZE_FIELD = 24;
inline constexpr size_t RECORD_FIRST_BLOCK = 28;
inline constexpr size_t RECORD_HEADER = 32;

struct DirectoryRecord {
  std::array<uint8_t, DIRECTORY_RECORD_SIZE> bytes{};

  // `raw` must hold DIRECTORY_RECORD_SIZE bytes.
  static DirectoryRecord From(std::span<const uint8_t> raw);

  // The name's bytes up to the NUL (the whole field when it has none).
  std::string Name() const;
  uint32_t Size() const; // low 24 bits of the size field
  uint32_t FirstBlock() const;
  // (size AND 0xFFFFFF) / 8192.
  uint32_t BlockCount() const;
  uint8_t IconFlag() const;
  // The title's Shift-JIS bytes up to the NUL (at most 64).
  std::string Title() const;
};

} // namespace cardvault
