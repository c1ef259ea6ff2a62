/*
 * Maps the user data of a raw disc image to file offsets. SectorRuns classifies each sector by its
 * own header and joins equal neighbours into runs, and RunByteOffset turns a position within such
 * a run back into a file offset.
 */
#include "soundscope/core/disc_sectors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace soundscope {
namespace {

constexpr std::array<uint8_t, 12> SYNC = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t MODE_BYTE = 15;
constexpr size_t SUBMODE_BYTE = 18;
constexpr uint8_t SUBMODE_FORM2 = 0x20;

struct Layout {
  uint32_t data_offset;
  uint32_t data_bytes;
  bool operator==(const Layout&) const = default;
};

// Needs a whole sector at the pointer. An unknown mode is treated like a missing sync pattern: all
// 2352 bytes are data.
Layout SectorLayout(const uint8_t* sector) {
  if (std::memcmp(sector, SYNC.data(), SYNC.size()) != 0) return {0, RAW_SECTOR_BYTES};
  if (sector[MODE_BYTE] == 2) {
    if (sector[SUBMODE_BYTE] & SUBMODE_FORM2) return {24, 2324};
    return {24, 2048};
  }
  if (sector[MODE_BYTE] == 1) return {16, 2048};
  return {0, RAW_SECTOR_BYTES};
}

} // namespace

bool IsRawSectorImage(std::span<const uint8_t> image) {
  // The size tests come first: they guarantee a full sector before the sync pattern and mode byte
  // are read.
  return !image.empty() && image.size() % RAW_SECTOR_BYTES == 0 &&
         std::memcmp(image.data(), SYNC.data(), SYNC.size()) == 0 &&
         (image[MODE_BYTE] == 1 || image[MODE_BYTE] == 2);
}

std::vector<SectorRun> SectorRuns(std::span<const uint8_t> image) {
  std::vector<SectorRun> runs;
  const uint64_t sectors = image.size() / RAW_SECTOR_BYTES;
  for (uint64_t s = 0; s < sectors; ++s) {
    const Layout layout = SectorLayout(image.data() + s * RAW_SECTOR_BYTES);
    if (!runs.empty() && runs.back().data_offset == layout.data_offset &&
        runs.back().data_bytes == layout.data_bytes) {
      ++runs.back().sectors;
      continue;
    }
    runs.push_back({s, 1, layout.data_offset, layout.data_bytes});
  }
  return runs;
}

// With first sector 10, offset 24 and 2048 data bytes, position 5000 is byte 904 of sector 12: 12
// * 2352 + 24 + 904 = 29152.
uint64_t RunByteOffset(const SectorRun& run, uint64_t position) {
  const uint64_t sector = run.first_sector + position / run.data_bytes;
  return sector * RAW_SECTOR_BYTES + run.data_offset + position % run.data_bytes;
}

} // namespace soundscope
