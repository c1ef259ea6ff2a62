#pragma once

// Raw disc images: 2352-byte sectors with headers between the data.
//
// A raw sector is
//   offset  size  content
//   0       12    sync pattern 00 FF FF FF FF FF FF FF FF FF FF 00
//   12      3     address (minute, second, frame; BCD)
//   15      1     mode: 1 or 2
//   mode 1: 16..2063 user data (2048 bytes), then error codes
//   mode 2: 16..23 subheader (file, channel, submode, coding; twice), and
//           submode bit 5 (0x20) clear: form 1, user data 24..2071 (2048)
//                             set:   form 2, user data 24..2347 (2324)
// A file is a raw image when its size is a whole number of sectors and its
// first sector starts with the sync pattern. Its user data is the data
// scanned: a sample that crosses from one sector into the next is read
// whole. Sectors without the sync pattern (audio, damaged) count as 2352
// bytes of data each.
//
// The user data is cut into runs of consecutive sectors of one layout
// (mode 1 / form 1, form 2, or no sync): 2324 is no multiple of 16, so
// blocks are aligned to the start of each run, where a file on the disc
// starts.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace soundscope {

inline constexpr size_t RAW_SECTOR_BYTES = 2352;

// Consecutive sectors with the same user data place and size.
struct SectorRun {
  uint64_t first_sector = 0; // index of the run's first sector in the image
  uint64_t sectors = 0;
  uint32_t data_offset = 0;  // where user data starts in each sector: 16, 24 or 0
  uint32_t data_bytes = 0;   // user data bytes per sector: 2048, 2324 or 2352
  uint64_t DataBytes() const { return sectors * data_bytes; }
};

// Whether `image` looks like a raw sector image (see above).
bool IsRawSectorImage(std::span<const uint8_t> image);

// The runs of a raw image, in order; each sector belongs to one run.
// Only whole sectors are looked at.
std::vector<SectorRun> SectorRuns(std::span<const uint8_t> image);

// The file offset of byte `position` of a run's user data.
uint64_t RunByteOffset(const SectorRun& run, uint64_t position);

} // namespace soundscope
