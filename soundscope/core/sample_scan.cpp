#include "soundscope/core/sample_scan.h"

#include "soundscope/core/sound_memory.h"
#include "spuenc/core/adpcm_block.h"

namespace soundscope {
namespace {

constexpr size_t BLOCK = adpcm::BLOCK_BYTES;
constexpr size_t HALF_BLOCK = BLOCK / 2;
constexpr uint8_t HIGHEST_FLAG = 7;

// All 16 bytes from `p` equal the byte at `p`. A block that would reach past
// the image is not uniform.
bool IsUniform(std::span<const uint8_t> memory, size_t p) {
  if (memory.size() - p < BLOCK) return false;
  for (size_t i = 1; i < BLOCK; ++i) {
    if (memory[p + i] != memory[p]) return false;
  }
  return true;
}

} // namespace

std::vector<uint32_t> ScanSamples(std::span<const uint8_t> memory) {
  std::vector<uint32_t> starts;
  bool inside = false;
  // The start of the sample under way; written into the table only when
  // the sample turns out long enough.
  size_t current = 0;
  size_t p = SCAN_START;
  while (p < memory.size()) {
    if (!inside && IsUniform(memory, p)) {
      p += BLOCK;
      continue;
    }
    // p < size and the image holds whole bytes, so p + 1 may still be past
    // it only when p is its last byte.
    if (p + 1 >= memory.size()) break;
    const uint8_t flag = memory[p + 1];
    if (flag > HIGHEST_FLAG) {
      p += HALF_BLOCK;
      inside = false;
      continue;
    }
    if ((flag & adpcm::FLAG_END) == 0) {
      if (!inside) {
        current = p;
        inside = true;
      }
      p += BLOCK;
      continue;
    }
    if (!inside) current = p;
    if (p - current > MIN_LISTED_SPAN) starts.push_back(static_cast<uint32_t>(current));
    p += BLOCK;
    inside = false;
  }
  return starts;
}

SampleExtent MeasureSample(std::span<const uint8_t> memory, uint32_t start) {
  SampleExtent extent;
  for (size_t p = start; p < memory.size() && memory.size() - p >= BLOCK; p += BLOCK) {
    extent.bytes += BLOCK;
    if (memory[p + 1] & adpcm::FLAG_END) {
      extent.has_end_block = true;
      break;
    }
  }
  return extent;
}

} // namespace soundscope
