/*
 * Joins the scan for sample starts with the measuring of each one, keeping the order in which the
 * scan gives the starts.
 */
#include "soundscope/core/memory_samples.h"

#include "soundscope/core/sample_scan.h"
#include "spuenc/core/adpcm_block.h"

namespace soundscope {

std::vector<FoundSample> SoundMemorySamples(std::span<const uint8_t> memory) {
  std::vector<FoundSample> samples;
  for (const uint32_t start : ScanSamples(memory)) {
    const SampleExtent extent = MeasureSample(memory, start);
    FoundSample sample;
    sample.origin = SampleOrigin::SoundMemory;
    sample.offset = start;
    sample.blocks = extent.bytes / adpcm::BLOCK_BYTES;
    sample.has_end_block = extent.has_end_block;
    // Only the measured extent is passed, so flags of blocks beyond it cannot give this sample a
    // loop.
    SetLoopFromBlocks(sample, memory.subspan(start, extent.bytes));
    samples.push_back(sample);
  }
  return samples;
}

} // namespace soundscope
