// Whole-process conversion of a 10-minute 48 kHz stereo FLAC file
// (28,800,000 frames, made here through the sound file library): spuenc
// -C -r 44100, which reads, mixes to mono, resamples and encodes it, and
// -S -r 44100, which keeps both channels. The counter cpu_s is the
// processor time of the spuenc process, all threads.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 48000;
constexpr int64_t FRAMES = int64_t{RATE} * 600;

// A sweep on the left, a slower sweep and a tone on the right: sound that
// does not compress to nothing.
bool WriteFlac(const fs::path& path) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  constexpr int64_t CHUNK = 48000;
  std::vector<float> frames(CHUNK * 2);
  double phase_left = 0.0, phase_right = 0.0;
  for (int64_t first = 0; first < FRAMES; first += CHUNK) {
    for (int64_t i = 0; i < CHUNK; ++i) {
      const double t = static_cast<double>(first + i) / RATE;
      phase_left += 2 * std::numbers::pi * (100.0 + 7900.0 * std::fmod(t, 10.0) / 10.0) / RATE;
      phase_right += 2 * std::numbers::pi * (200.0 + 1800.0 * std::fmod(t, 60.0) / 60.0) / RATE;
      frames[2 * i] = static_cast<float>(0.5 * std::sin(phase_left));
      frames[2 * i + 1] =
          static_cast<float>(0.3 * std::sin(phase_right) + 0.2 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    if (sf_writef_float(file, frames.data(), CHUNK) != CHUNK) {
      sf_close(file);
      return false;
    }
  }
  return sf_close(file) == 0;
}

const fs::path& Flac() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / ("spuenc_convert_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path flac = dir / "ten_minutes.flac";
    if (!WriteFlac(flac)) std::abort();
    return flac;
  }();
  return path;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void RunSpuenc(benchmark::State& state, const std::string& options) {
  const fs::path& flac = Flac();
  const std::string command = "'" SPUENC_BINARY "' " + options + " -o '" +
                              (flac.parent_path() / "out.vag").string() + "' '" + flac.string() +
                              "' > /dev/null";
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    cpu += ChildrenCpuSeconds() - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_ConvertFlacToMono(benchmark::State& state) { RunSpuenc(state, "-C -r 44100"); }
void BM_ConvertFlacToStereoStream(benchmark::State& state) { RunSpuenc(state, "-S -r 44100"); }

BENCHMARK(BM_ConvertFlacToMono)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ConvertFlacToStereoStream)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
