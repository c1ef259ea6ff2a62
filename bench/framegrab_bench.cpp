// An auto snap of a 640 x 480 24-bit display over loopback TCP (921,600
// bytes of pixels) and on the built-in cartridge, and the pixel conversion
// alone.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "framegrab/core/pixel_conversion.h"
#include "framegrab/core/snap.h"
#include "link/tests/link_rig.h"

namespace {

namespace fs = std::filesystem;

// A 640 x 480 picture for the frame buffer, written once per run and
// removed at exit.
struct PictureFile {
  PictureFile()
      : path(fs::temp_directory_path() / ("framegrab_bench_" + std::to_string(::getpid()) + ".ppm")) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (int i = 0; i < 640 * 480 * 3; ++i) out.put(static_cast<char>(i * 7));
  }
  ~PictureFile() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  fs::path path;
};

std::string PicturePath() {
  static const PictureFile file;
  return file.path.string();
}

void AutoSnap640x480x24(benchmark::State& state) {
  const auto way = static_cast<linktest::Way>(state.range(0));
  cartsim::ConsoleOptions options;
  options.picture_path = PicturePath();
  options.frame_depth = cartsim::FrameDepth::Bits24;
  linktest::Rig rig(way, options);
  framegrab::SnapBuffers buffers;
  for (auto _ : state) {
    auto area = framegrab::Snap(rig.link, nullptr, buffers);
    if (!area || area->width != 640 || area->height != 480) {
      state.SkipWithError(area ? "wrong area" : area.Failure().Message().c_str());
      break;
    }
    benchmark::DoNotOptimize(buffers.picture.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 3);
  state.SetLabel(linktest::WayName(way));
}

void Convert640x480x24(benchmark::State& state) {
  const framegrab::SnapArea area{0, 0, 640, 480, framegrab::DEPTH_24};
  std::vector<uint8_t> received(framegrab::ReceivedBytes(area), 0x5A);
  framegrab::Picture picture = framegrab::InitialPicture();
  for (auto _ : state) {
    if (!framegrab::ConvertPixels(received, area, picture)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 3);
}

} // namespace

BENCHMARK(AutoSnap640x480x24)
    ->Arg(static_cast<int>(linktest::Way::Tcp))
    ->Arg(static_cast<int>(linktest::Way::BuiltIn))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Convert640x480x24)->Unit(benchmark::kMicrosecond);
