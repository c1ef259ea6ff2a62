// Feeds arbitrary bytes through the WAV checks and, when they pass, the
// encoder: the readers must never step outside the input.

#include "spuenc/core/adpcm_encoder.h"
#include "spuenc/core/wav_header.h"

#include <algorithm>
#include <cstring>

// Follows a caller's path: format check, data chunk check, then blocks of 28 samples through one
// encoder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  const spuenc::WavFormat format =
      spuenc::CheckWavFormat(file.first(std::min(size, spuenc::WAV_FORMAT_BYTES)));
  // An offset past the end must stop here, because subspan requires it to lie within the span.
  if (format.check != spuenc::WavCheck::Ok || format.data_chunk_offset >= size) return 0;
  const auto at = file.subspan(format.data_chunk_offset);
  const spuenc::WavData chunk =
      spuenc::CheckDataChunk(at.first(std::min(at.size(), spuenc::WAV_DATA_HEADER_BYTES)));
  if (chunk.check != spuenc::WavCheck::Ok || at.size() < spuenc::WAV_DATA_HEADER_BYTES) return 0;
  const auto samples = at.subspan(spuenc::WAV_DATA_HEADER_BYTES);
  spuenc::AdpcmEncoder encoder;
  std::array<int16_t, 28> block{};
  // The claimed size is capped by the bytes present, and halving drops an odd byte: 100 claimed
  // with 7 present gives 3 samples.
  const size_t count = std::min<size_t>(chunk.data_size, samples.size()) / 2;
  for (size_t i = 0; i < count; i += 28) {
    // Clearing pads a short last block with silence.
    block.fill(0);
    for (size_t j = 0; j < 28 && i + j < count; ++j) {
      block[j] = static_cast<int16_t>(samples[2 * (i + j)] | (samples[2 * (i + j) + 1] << 8));
    }
    encoder.EncodeBlock(spuenc::BlockSamples(block), 0);
  }
  return 0;
}
