// Any bytes as a file to scan: as they are, and as the user data of a raw
// sector image (the first byte picks each sector's mode and form). Every
// sample found must lie in the file, and its blocks must come out whole
// and end where the scan said.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "soundscope/core/disc_sectors.h"
#include "soundscope/core/file_scan.h"

namespace {

void Check(std::span<const uint8_t> file) {
  const soundscope::FileScanResult result = soundscope::ScanFileBytes(file);
  uint64_t previous = 0;
  for (const soundscope::FoundSample& sample : result.samples) {
    if (sample.offset < previous || sample.offset >= file.size() || sample.blocks == 0) __builtin_trap();
    previous = sample.offset;
    const std::vector<uint8_t> blocks = soundscope::FileSampleBlocks(file, sample);
    if (blocks.size() != sample.Bytes()) __builtin_trap();
    if (sample.has_end_block && (blocks[blocks.size() - 15] & 1) == 0) __builtin_trap();
    if (sample.loop_start && (!sample.loop_end || *sample.loop_start >= *sample.loop_end ||
                              *sample.loop_end > sample.Values()))
      __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  Check(bytes);
  if (size == 0) return 0;
  // Up to eight sectors, their user data filled from the input.
  std::vector<uint8_t> image;
  size_t at = 1;
  for (int s = 0; s < 8 && at < size; ++s) {
    std::vector<uint8_t> sector(soundscope::RAW_SECTOR_BYTES, 0);
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    const uint8_t kind = static_cast<uint8_t>(data[0] >> (s % 4 * 2)) & 3;
    if (kind != 3 || s == 0) std::memcpy(sector.data(), sync, 12);
    sector[15] = kind == 0 ? 1 : 2;
    sector[18] = sector[22] = kind == 2 ? 0x20 : 0x08;
    const size_t from = kind == 0 ? 16 : 24;
    const size_t take = std::min(size - at, soundscope::RAW_SECTOR_BYTES - from);
    std::memcpy(sector.data() + from, data + at, take);
    at += take;
    image.insert(image.end(), sector.begin(), sector.end());
  }
  Check(image);
  return 0;
}
