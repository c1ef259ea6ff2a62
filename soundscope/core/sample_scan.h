#pragma once

// Finding the ADPCM samples in sound memory.
//
// ScanSamples walks the image from SCAN_START to its end and returns the
// start offset of every sample it finds, rising. Between samples, uniform
// 16-byte blocks (all bytes equal, such as runs of zero) are skipped; a
// block whose flag byte is above 7 is no block at all, so the walk steps on
// by half a block and is outside any sample again. A block without the end
// bit opens a sample (when none is open); a block with the end bit closes it
// (or is a sample of its own). Only samples whose end block lies more than
// MIN_LISTED_SPAN bytes after their first block are listed; a sample still
// open at the end of the image is dropped. No byte past the image is read.

#include <cstdint>
#include <span>
#include <vector>

namespace soundscope {

// The list has no fixed room: a listed sample takes at least seven blocks,
// so a full image lists at most 4644, far below a table of 32768 entries.
std::vector<uint32_t> ScanSamples(std::span<const uint8_t> memory);

// The sample's blocks as they lie in sound memory: from `start` in 16-byte
// steps up to and including the first block whose end bit is set.
struct SampleExtent {
  uint32_t bytes = 0;         // whole blocks only
  bool has_end_block = false; // false: the walk met the end of sound memory first
};

// A walk that meets the end of sound memory without an end block stops
// there and covers the whole blocks that lie before it, so a save writes
// what is in memory and nothing from beyond it. A start at or past the end
// gives 0 bytes.
SampleExtent MeasureSample(std::span<const uint8_t> memory, uint32_t start);

} // namespace soundscope
