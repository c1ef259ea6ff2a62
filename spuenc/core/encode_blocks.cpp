#include "spuenc/core/encode_blocks.h"

#include "spuenc/core/adpcm_encoder.h"
#include "spuenc/core/quality_run.h"

#include <algorithm>

namespace spuenc {
namespace {

// -Q hands the threads pieces of this many samples at a time, as spuenc
// does for a plain WAV file.
constexpr size_t QUALITY_RUN_SAMPLES = 28 * 4096 * 2;

} // namespace

std::vector<int16_t> WholeBlocks(std::span<const int16_t> samples) {
  const size_t blocks = (samples.size() + adpcm::SAMPLES_PER_BLOCK - 1) / adpcm::SAMPLES_PER_BLOCK;
  std::vector<int16_t> out(blocks * adpcm::SAMPLES_PER_BLOCK, 0);
  std::copy(samples.begin(), samples.end(), out.begin());
  return out;
}

std::vector<uint8_t> EncodeBlocks(std::span<const int16_t> samples, EncoderMode mode, int threads) {
  const size_t blocks = samples.size() / adpcm::SAMPLES_PER_BLOCK;
  std::vector<uint8_t> out(blocks * adpcm::BLOCK_BYTES);
  if (mode == EncoderMode::Quality) {
    QualityEncoder encoder;
    for (size_t first = 0; first < samples.size(); first += QUALITY_RUN_SAMPLES) {
      const size_t count = std::min(QUALITY_RUN_SAMPLES, samples.size() - first);
      const size_t byte = first / adpcm::SAMPLES_PER_BLOCK * adpcm::BLOCK_BYTES;
      const auto piece = std::span(out).subspan(byte, count / adpcm::SAMPLES_PER_BLOCK * adpcm::BLOCK_BYTES);
      // Whole blocks and room for them: the run cannot refuse.
      (void)EncodeQualityRun(encoder, samples.subspan(first, count), threads, piece);
    }
    return out;
  }
  AdpcmEncoder encoder;
  for (size_t b = 0; b < blocks; ++b) {
    const auto block = samples.subspan(b * adpcm::SAMPLES_PER_BLOCK).first<adpcm::SAMPLES_PER_BLOCK>();
    const EncodedBlock encoded = encoder.EncodeBlock(block, 0);
    std::copy(encoded.begin(), encoded.end(), out.begin() + static_cast<ptrdiff_t>(b * adpcm::BLOCK_BYTES));
  }
  return out;
}

} // namespace spuenc
