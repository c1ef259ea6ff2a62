// framegrab's window side of the frame buffer viewer (the decoding alone is
// in framegrab_view_bench): one repaint of a 1024 x 512 viewport showing
// the whole frame buffer (decoded at 15 bits) at 1x, 4x and 8x, rendered
// offscreen into an image as the window would paint it; and the whole
// frame buffer decoded and handed to the view, as a view depth change or a
// refresh from an emulator does.

#include <cstdlib>
#include <random>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "framegrab/app/frame_view.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/frame_decode.h"

namespace {

framegrab::FrameBuffer NoisyFrame() {
  framegrab::FrameBuffer frame;
  std::mt19937 random(7);
  for (uint16_t& word : frame.words) word = static_cast<uint16_t>(random());
  return frame;
}

QImage Decoded(const framegrab::FrameBuffer& frame, framegrab::ViewDepth depth) {
  framegrab::DecodedImage decoded;
  framegrab::DecodeOptions options;
  options.depth = depth;
  (void)framegrab::DecodeRect(frame, framegrab::WHOLE_FRAME_BUFFER, options, decoded);
  return QImage(reinterpret_cast<const uchar*>(decoded.pixels.data()), static_cast<int>(decoded.width),
                static_cast<int>(decoded.height), static_cast<qsizetype>(decoded.width) * 4,
                QImage::Format_RGB32)
      .copy();
}

void BM_RepaintZoomed1024x512(benchmark::State& state) {
  framegrab::FrameView view;
  view.resize(1024, 512);
  view.show(); // laid out: the viewport takes what the scroll bars leave
  view.SetPicture(Decoded(NoisyFrame(), framegrab::ViewDepth::Bits15));
  view.SetZoom(static_cast<int>(state.range(0)));
  // Somewhere in the middle of the picture.
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
  QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.viewport()->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["viewport_pixels"] = static_cast<double>(target.width()) * target.height();
}
BENCHMARK(BM_RepaintZoomed1024x512)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Decoding, the copy into an image and the view taking it (4-bit is the
// widest picture: 4096 x 512).
void BM_ShowWholeFrameBuffer(benchmark::State& state) {
  const framegrab::FrameBuffer frame = NoisyFrame();
  framegrab::FrameView view;
  view.resize(1024, 512);
  const auto depth = static_cast<framegrab::ViewDepth>(state.range(0));
  for (auto _ : state) view.SetPicture(Decoded(frame, depth));
}
BENCHMARK(BM_ShowWholeFrameBuffer)->Arg(4)->Arg(8)->Arg(15)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
