/*
 * Turns 16-byte blocks back into 16-bit samples: DecodeBlocks walks the run in order and passes
 * one history through DecodeBlock, which checks byte 0 before decoding the 28 values.
 */
#include "spuenc/core/adpcm_decoder.h"

#include <string>

namespace spuenc {

base::Status DecodeBlock(std::span<const uint8_t, adpcm::BLOCK_BYTES> block, DecoderHistory& history,
                         std::span<int16_t, adpcm::SAMPLES_PER_BLOCK> out) {
  const int filter = adpcm::BlockFilter(block[0]);
  const int shift = adpcm::BlockShift(block[0]);
  // The nibble can hold up to 15, but the coefficient tables end at index 4.
  if (filter >= adpcm::FILTER_COUNT) {
    return base::Error(base::ErrorCode::BadFormat,
                       "ADPCM block: expected a filter 0-4, found " + std::to_string(filter));
  }
  if (shift > adpcm::MAX_SHIFT) {
    return base::Error(base::ErrorCode::BadFormat,
                       "ADPCM block: expected a shift 0-12, found " + std::to_string(shift));
  }
  for (int j = 0; j < adpcm::SAMPLES_PER_BLOCK; ++j) {
    // DecodeSample has already clamped to 16 bits, so the cast loses nothing. With filter 1, shift
    // 4, h1 = 640 and value 3: 768 + 600 = 1368.
    out[j] = static_cast<int16_t>(DecodeSample(adpcm::BlockValue(block.data(), j), shift, filter, history));
  }
  return {};
}

base::Result<std::vector<int16_t>> DecodeBlocks(std::span<const uint8_t> blocks) {
  // Empty input passes and yields no samples.
  if (blocks.size() % adpcm::BLOCK_BYTES != 0) {
    return base::Error(base::ErrorCode::Truncated,
                       "ADPCM data: expected a multiple of 16 bytes, found " + std::to_string(blocks.size()));
  }
  const size_t count = blocks.size() / adpcm::BLOCK_BYTES;
  std::vector<int16_t> samples(count * adpcm::SAMPLES_PER_BLOCK);
  DecoderHistory history;
  for (size_t b = 0; b < count; ++b) {
    const auto block = blocks.subspan(b * adpcm::BLOCK_BYTES).first<adpcm::BLOCK_BYTES>();
    const auto out =
        std::span(samples).subspan(b * adpcm::SAMPLES_PER_BLOCK).first<adpcm::SAMPLES_PER_BLOCK>();
    const base::Status status = DecodeBlock(block, history, out);
    // One bad block discards the samples decoded so far; b counts from 0.
    if (!status) return status.Failure().In("block " + std::to_string(b));
  }
  return samples;
}

} // namespace spuenc
