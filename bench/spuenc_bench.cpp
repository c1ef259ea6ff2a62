// Whole-process encode of a 10-minute 44.1 kHz mono WAV (26,460,000
// samples): spuenc to VAG, in the default mode and with -Q, against
// ffmpeg's IMA ADPCM encoder on the same file, in the same run. Compare
// the medians.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Times encoder command lines run through the shell, so process start-up and file access count.
// The first call of WorkDir makes the input file and later calls reuse it; each benchmark calls it
// before RunCommand enters the timed loop, which keeps that work out of the figures. A failed
// command ends its benchmark with an error.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("spuenc_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    const std::string make = "'" MAKEWAV_BINARY "' '" + (d / "ten_minutes.wav").string() + "' 44100 600";
    // Without the input file no benchmark here can run, so the whole program stops.
    if (std::system(make.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

void RunCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  // Two bytes per 16-bit sample: 52,920,000 bytes of sound per iteration.
  state.SetBytesProcessed(state.iterations() * int64_t{26460000} * 2);
}

void BM_SpuencTenMinutes(benchmark::State& state) {
  const fs::path wav = WorkDir() / "ten_minutes.wav";
  RunCommand(state, "'" SPUENC_BINARY "' -H '" + wav.string() + "' > /dev/null");
}

void BM_SpuencQualityTenMinutes(benchmark::State& state) {
  const fs::path wav = WorkDir() / "ten_minutes.wav";
  RunCommand(state, "'" SPUENC_BINARY "' -Q -H '" + wav.string() + "' > /dev/null");
}

void BM_FfmpegImaAdpcmTenMinutes(benchmark::State& state) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const fs::path wav = WorkDir() / "ten_minutes.wav";
  const fs::path out = WorkDir() / "ima.wav";
  // The repetitions write to the same ima.wav, so -y is needed to overwrite it without a prompt.
  RunCommand(state, "ffmpeg -v error -y -i '" + wav.string() + "' -c:a adpcm_ima_wav '" + out.string() + "'");
}

// One run per repetition, so the reported median is taken over seven separate processes.
BENCHMARK(BM_SpuencTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
BENCHMARK(BM_SpuencQualityTenMinutes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_FfmpegImaAdpcmTenMinutes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

} // namespace
