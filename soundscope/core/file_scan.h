#pragma once

// Finding ADPCM samples in any file: disc images, the files on them,
// emulator dumps. Sound memory keeps its own scan (sample_scan.h).
//
// The file is walked in 16-byte blocks; a sample is a run of blocks that
// each look like ADPCM (filter 0-4, shift 0-12, a flag byte a sample can
// carry) and that ends with a block carrying the end flag. Uniform blocks
// (all bytes equal, such as zeros) before a sample are skipped, so a
// sample starts at its first block that is not silence. The exact
// thresholds (minimum length, flag patterns, what ends an unterminated
// run) are set down in file_scan.cpp where they are applied.
//
// A raw disc image (disc_sectors.h) is scanned through its user data: a
// sample crossing a sector boundary is found whole; its offset is the file
// offset of its first byte.
//
// A VAG header ("VAGp", vag_header.h) in front of a sample gives the
// sample its rate and name.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "soundscope/core/found_sample.h"

namespace soundscope {

// What a long scan reports and how it is stopped. Both may be empty.
struct ScanControl {
  // Set (from any thread) to stop the scan soon; the samples found so far
  // are returned with `cancelled` set.
  const std::atomic<bool>* cancel = nullptr;
  // Called on the scanning thread with the bytes of the file walked so far
  // and the file's size, about every 4 MiB and once at the end.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

struct FileScanResult {
  std::vector<FoundSample> samples; // rising offsets, origin File
  bool raw_sectors = false;         // the file was read as a raw disc image
  bool cancelled = false;
};

// Scans `bytes` (a whole file, usually a MappedFile's bytes).
FileScanResult ScanFileBytes(std::span<const uint8_t> bytes, const ScanControl& control = {});

// The blocks of a sample ScanFileBytes found in the same `bytes`, in order:
// copied out of the sectors for a raw image, else the bytes at its offset.
// Empty when the sample does not lie in `bytes`.
std::vector<uint8_t> FileSampleBlocks(std::span<const uint8_t> bytes, const FoundSample& sample);

} // namespace soundscope
