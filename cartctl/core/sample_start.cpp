/*
 * Accepts an offset found in the list of sample starts, and otherwise builds an error naming its
 * neighbours.
 */
#include "cartctl/core/sample_start.h"

#include <algorithm>
#include <string>

#include "soundscope/core/sound_files.h"

namespace cartctl {

base::Status CheckSampleStart(std::span<const uint32_t> starts, uint32_t offset) {
  // The binary search needs rising starts. With starts 0x1000 and 0x3000, offset 0x2000 lands on
  // 0x3000, and the entry before it is the nearest lower start.
  const auto after = std::lower_bound(starts.begin(), starts.end(), offset);
  if (after != starts.end() && *after == offset) return {};
  std::string nearest;
  // Tested first because an empty list has no neighbour to read.
  if (starts.empty()) {
    nearest = "sound memory holds no sample";
  } else if (after == starts.begin()) {
    nearest = "the nearest start is " + soundscope::SampleName(*after) + ", after it";
  } else if (after == starts.end()) {
    nearest = "the nearest start is " + soundscope::SampleName(*(after - 1)) + ", before it";
  } else {
    nearest = "the nearest starts are " + soundscope::SampleName(*(after - 1)) + " before it and " +
              soundscope::SampleName(*after) + " after it";
  }
  return base::Error(base::ErrorCode::BadValue, "OFFSET: no sample starts at " +
                                                    soundscope::SampleName(offset) + " (" + nearest +
                                                    "); --force takes the blocks from there all the same");
}

} // namespace cartctl
