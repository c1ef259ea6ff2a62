#pragma once

// Sound memory's samples as FoundSample records, so the list shows them
// beside the samples of a file or a bank: ScanSamples finds the starts
// (sample_scan.h, unchanged), MeasureSample the blocks, and the loop comes
// from the blocks' flags (SetLoopFromBlocks). Origin SoundMemory, no rate.

#include <cstdint>
#include <span>
#include <vector>

#include "soundscope/core/found_sample.h"

namespace soundscope {

std::vector<FoundSample> SoundMemorySamples(std::span<const uint8_t> memory);

} // namespace soundscope
