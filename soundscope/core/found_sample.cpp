/*
 * Words a sample's origin for display and derives its loop positions from the flag byte, the
 * second byte of each 16-byte block.
 */
#include "soundscope/core/found_sample.h"

#include "spuenc/core/adpcm_block.h"

namespace soundscope {

std::string OriginText(const FoundSample& sample) {
  switch (sample.origin) {
  case SampleOrigin::SoundMemory: return "sound memory";
  case SampleOrigin::File: return "file";
  case SampleOrigin::Bank:
    if (sample.tone < 0) return "bank sample " + std::to_string(sample.bank_sample);
    return "bank program " + std::to_string(sample.program) + " tone " + std::to_string(sample.tone);
  }
  return "file";
}

void SetLoopFromBlocks(FoundSample& sample, std::span<const uint8_t> blocks) {
  sample.loop_start.reset();
  sample.loop_end.reset();
  const size_t count = blocks.size() / adpcm::BLOCK_BYTES;
  // A later loop-start block replaces an earlier one. With it on block 1 and the end flag on block
  // 2, the loop runs from 28 to 84.
  std::optional<size_t> loop_block;
  for (size_t b = 0; b < count; ++b) {
    const uint8_t flag = blocks[b * adpcm::BLOCK_BYTES + 1];
    // Tested before the loop-start flag, so a block carrying both ends the sample without opening
    // a loop.
    if (flag & adpcm::FLAG_END) {
      if (loop_block) {
        sample.loop_start = static_cast<uint32_t>(*loop_block * adpcm::SAMPLES_PER_BLOCK);
        sample.loop_end = static_cast<uint32_t>((b + 1) * adpcm::SAMPLES_PER_BLOCK);
      }
      return;
    }
    if (flag & adpcm::FLAG_LOOP_START) loop_block = b;
  }
}

} // namespace soundscope
