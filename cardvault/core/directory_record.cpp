/*
 * Keeps a file's record as raw bytes and decodes a field whenever an accessor is called, so no
 * decoded value can fall out of step with them.
 */
#include "cardvault/core/directory_record.h"

#include <algorithm>

#include "base/byte_io.h"
#include "base/card_geometry.h"
#include "cardvault/core/save_header.h"

namespace cardvault {
namespace {

std::string UpToNul(const uint8_t* field, size_t size) {
  const uint8_t* end = std::find(field, field + size, uint8_t{0});
  return std::string(field, end);
}

} // namespace

DirectoryRecord DirectoryRecord::From(std::span<const uint8_t> raw) {
  DirectoryRecord record;
  // Longer input is cut at 128 bytes and shorter input leaves zeros behind it, so the accessors
  // stay inside the array either way.
  std::copy_n(raw.begin(), std::min(raw.size(), record.bytes.size()), record.bytes.begin());
  return record;
}

std::string DirectoryRecord::Name() const { return UpToNul(bytes.data(), RECORD_NAME_SIZE); }

uint32_t DirectoryRecord::Size() const { return base::LoadU32LE(&bytes[RECORD_SIZE_FIELD]) & 0xFFFFFF; }

uint32_t DirectoryRecord::FirstBlock() const { return base::LoadU32LE(&bytes[RECORD_FIRST_BLOCK]); }

// The division rounds down: 16384 bytes are 2 blocks, 8191 are 0.
uint32_t DirectoryRecord::BlockCount() const { return Size() / base::CARD_BLOCK_SIZE; }

uint8_t DirectoryRecord::IconFlag() const { return bytes[RECORD_HEADER + HEADER_ICON_FLAG]; }

std::string DirectoryRecord::Title() const {
  return UpToNul(&bytes[RECORD_HEADER + HEADER_TITLE], HEADER_TITLE_SIZE);
}

} // namespace cardvault
