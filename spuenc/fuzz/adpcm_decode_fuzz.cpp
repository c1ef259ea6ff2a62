// Feeds arbitrary bytes to the integer decoder as ADPCM blocks, and the
// decoded samples back through the -Q encoder: neither may step outside
// its buffers or overflow, whatever the blocks say.

#include "spuenc/core/adpcm_decoder.h"
#include "spuenc/core/quality_encoder.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto decoded = spuenc::DecodeBlocks(std::span(data, size));
  if (!decoded.Ok()) return 0;
  spuenc::QualityEncoder encoder;
  for (size_t first = 0; first + adpcm::SAMPLES_PER_BLOCK <= decoded->size();
       first += adpcm::SAMPLES_PER_BLOCK) {
    encoder.EncodeBlock(spuenc::BlockSamples(decoded->data() + first, adpcm::SAMPLES_PER_BLOCK), 0);
  }
  return 0;
}
