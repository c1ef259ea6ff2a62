#pragma once

// The 128-byte directory record the card service reports for each file
// (little-endian):
//   0   24  file name, NUL-terminated, zero-filled
//   24   4  file size in bytes, as the directory frame holds it
//   28   4  data block index of the file's first block (0 for card block 1)
//   32  96  the first 96 bytes of the file's first block (its save header)

#include <array>
#include <cstdint>

#include "cartsim/card/memory_card.h"

namespace cartsim {

inline constexpr size_t DIRECTORY_RECORD_SIZE = 128;

std::array<uint8_t, DIRECTORY_RECORD_SIZE> MakeDirectoryRecord(const MemoryCard& card, const CardFile& file);

} // namespace cartsim
