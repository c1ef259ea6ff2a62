// The frame buffer viewer's work: the whole 1024 x 512 frame buffer decoded
// for display at 4, 8, 15 and 24 bits (the window does this on every view
// change and refresh), with the transparency and checkerboard options, and
// a TIM file read.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "framegrab/core/frame_decode.h"
#include "framegrab/core/tim_file.h"

namespace {

// Words that differ from their neighbours, bit 15 on some, a few zeros.
framegrab::FrameBuffer Noise() {
  framegrab::FrameBuffer frame;
  uint32_t h = 0x12345678;
  for (uint16_t& word : frame.words) {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    word = (h & 0x1F) == 0 ? 0 : static_cast<uint16_t>(h);
  }
  return frame;
}

// range(0): depth in bits; range(1): 1 with both options on.
void DecodeWholeFrameBuffer(benchmark::State& state) {
  const framegrab::FrameBuffer frame = Noise();
  framegrab::DecodeOptions options;
  options.depth = *framegrab::ViewDepthFromBits(static_cast<unsigned>(state.range(0)));
  options.clut_x = 0;
  options.clut_y = 480;
  options.zero_transparent = state.range(1) != 0;
  options.mark_semi_transparent = state.range(1) != 0;
  framegrab::DecodedImage image;
  for (auto _ : state) {
    if (!framegrab::DecodeRect(frame, framegrab::WHOLE_FRAME_BUFFER, options, image)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * image.width * image.height);
  state.SetLabel(std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels" +
                 (state.range(1) ? ", 0 transparent, checkerboard" : ""));
}

void ReadTim512x256x8(benchmark::State& state) {
  const framegrab::FrameBuffer frame = Noise();
  const auto tim = framegrab::TimFromFrame(frame, {0, 0, 256, 256}, framegrab::ViewDepth::Bits8, 0, 480);
  const std::vector<uint8_t> bytes = framegrab::TimFileBytes(*tim);
  framegrab::FrameBuffer placed;
  for (auto _ : state) {
    auto read = framegrab::ParseTim(bytes);
    if (!read) {
      state.SkipWithError("TIM not read");
      break;
    }
    framegrab::PlaceTim(*read, placed);
    benchmark::DoNotOptimize(placed.words.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

} // namespace

BENCHMARK(DecodeWholeFrameBuffer)
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({15, 0})
    ->Args({24, 0})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({15, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTim512x256x8)->Unit(benchmark::kMicrosecond);
