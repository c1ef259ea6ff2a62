// Any bytes as (the start of) a sound memory image: every listed sample is
// measured and decoded into a small play buffer, and every offset of the
// image is tried as a start too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Data placed after the unscanned first 4 KiB, in an image of its own size.
  std::vector<uint8_t> memory(soundscope::SCAN_START, 0);
  memory.insert(memory.end(), data, data + size);
  const std::span<const uint8_t> image(memory);
  std::vector<int16_t> pcm(4096);
  for (uint32_t start : soundscope::ScanSamples(image)) {
    const auto extent = soundscope::MeasureSample(image, start);
    if (start + extent.bytes > image.size()) __builtin_trap();
    const auto decoded = soundscope::DecodeSample(image, start, pcm);
    if (decoded.samples > pcm.size()) __builtin_trap();
    if (decoded.loop_start && *decoded.loop_start >= decoded.samples) __builtin_trap();
  }
  for (size_t start = soundscope::SCAN_START; start < image.size() + 16; start += 8) {
    const auto decoded = soundscope::DecodeSample(image, static_cast<uint32_t>(start), pcm);
    if (decoded.samples > pcm.size()) __builtin_trap();
    (void)soundscope::MeasureSample(image, static_cast<uint32_t>(start));
  }
  return 0;
}
