// The classic encoder against -Q on a table of sounds: SNR through the
// console's integer decoder, and encode time (processor time of one
// thread, in memory, the median of a few runs). Under the table, the
// ratio of -Q's processor time to the default mode's over all the sounds.
// The table is printed first; Google Benchmark then times each encoder on
// each sound, with the SNR as a counter.
//
// Beside the SNRs the table shows the noise floor of the fixed filters
// (noise_floor.h) and how far -Q lies above it, and the gain over the
// default mode that -Q is asked for on each kind of sound (speech 3.5 dB,
// pure tones 8 dB, the sweep 5 dB, never below the default elsewhere),
// and how far above the floor that wanted SNR lies: more than about
// 2 dB above it is out of reach of any search on a sound whose rounding
// errors fall evenly, a tone or a sweep (see noise_floor.h).
//
// With --widest the table is followed by a second one: -Q against the
// widest search QualitySettings allows (every shift of every filter, the
// most refined pairs, each refined whatever its nearest-value cost, the
// widest trellis), some sixty times slower.
//
// Speech is synthesised with espeak-ng (and resampled with sox); without
// them its rows are left out. Everything else is made in code.

#include "spuenc/core/adpcm_decoder.h"
#include "spuenc/core/encode_sound.h"
#include "spuenc/tools/noise_floor.h"
#include "spuenc/tools/test_signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace spuenc_signals;
using spuenc::EncoderMode;

struct Signal {
  std::string name;
  int rate;
  Sound samples;
  double wanted_gain = 0.0; // dB of -Q over the default mode
};

constexpr double SPEECH_GAIN = 3.5;
constexpr double TONE_GAIN = 8.0;
constexpr double SWEEP_GAIN = 5.0;

constexpr const char* SPEECH_TEXT =
    "The quick brown fox jumps over the lazy dog. Shall we meet at the station at half past seven? "
    "Press start to continue, or hold select to change the memory card.";

// espeak-ng speaks at 22,050 Hz; sox turns that into raw samples at `rate`
// (without dither, so that every run measures the same samples).
Sound Speech(int rate) {
  const fs::path dir = fs::temp_directory_path() / ("spuenc_quality_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "speech.wav";
  const fs::path raw = dir / "speech.raw";
  const std::string command = "espeak-ng -w '" + wav.string() + "' \"" + SPEECH_TEXT +
                              "\" > /dev/null 2>&1 && sox -D '" + wav.string() +
                              "' -t raw -e signed -b 16 -c 1 '" + raw.string() + "' rate -v " +
                              std::to_string(rate) + " > /dev/null 2>&1";
  Sound samples;
  if (std::system(command.c_str()) == 0) {
    std::ifstream file(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
  }
  fs::remove_all(dir);
  return samples;
}

std::vector<Signal> Signals() {
  std::vector<Signal> signals;
  for (int rate : {22050, 44100}) {
    Sound speech = Speech(rate);
    if (speech.empty()) {
      std::printf("(speech at %d Hz left out: espeak-ng or sox is missing)\n", rate);
    } else {
      signals.push_back({"speech", rate, std::move(speech), SPEECH_GAIN});
    }
  }
  constexpr int RATE = 44100;
  signals.push_back(
      {"sine sweep 100-8000 Hz -6 dBFS", RATE, SineSweep(RATE, 10, 100, 8000, 0.5), SWEEP_GAIN});
  signals.push_back(
      {"sine sweep 100-8000 Hz -20 dBFS", RATE, SineSweep(RATE, 10, 100, 8000, 0.1), SWEEP_GAIN});
  for (const double level : {0.5, 0.1}) {
    for (const double hz : {110.0, 440.0, 1760.0, 5000.0}) {
      const std::string name =
          "tone " + std::to_string(static_cast<int>(hz)) + " Hz " + (level == 0.5 ? "-6" : "-20") + " dBFS";
      signals.push_back({name, RATE, Tone(RATE, 3, hz, level), TONE_GAIN});
    }
  }
  signals.push_back({"square 220 Hz -7 dBFS", RATE, Square(RATE, 3, 220, 0.45)});
  signals.push_back({"white noise", RATE, WhiteNoise(RATE, 3, 0.5, 1)});
  signals.push_back({"pink noise", RATE, PinkNoise(RATE, 3, 0.5, 2)});
  signals.push_back({"drums", RATE, Drums(RATE, 6, 3)});
  return signals;
}

double EncodedSnr(const Sound& samples, EncoderMode mode) {
  const auto decoded = spuenc::DecodeBlocks(spuenc::EncodeSound(samples, false, mode));
  return decoded.Ok() ? SnrDb(samples, *decoded) : -1000.0;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time, not wall time: the machine may be busy with other work.
// The median of a few runs, since even processor time wavers.
double EncodeSeconds(const Sound& samples, EncoderMode mode) {
  constexpr int RUNS = 3;
  std::array<double, RUNS> seconds{};
  for (double& run : seconds) {
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(spuenc::EncodeSound(samples, false, mode));
    run = ThreadSeconds() - start;
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[RUNS / 2];
}

void PrintTable(const std::vector<Signal>& signals) {
  std::printf("%-32s %5s %5s | %7s %7s %6s %6s | %7s %7s %7s | %7s %7s %6s\n", "signal", "rate", "secs",
              "default", "-Q", "gain", "wanted", "floor", "-Q over", "wanted", "default", "-Q", "ratio");
  std::printf("%-32s %5s %5s | %7s %7s %6s %6s | %7s %7s %7s | %7s %7s %6s\n", "", "Hz", "", "SNR dB",
              "SNR dB", "dB", "dB", "SNR dB", "floor", "over", "cpu ms", "cpu ms", "");
  double classic_total = 0.0;
  double quality_total = 0.0;
  for (const Signal& signal : signals) {
    const double classic = EncodedSnr(signal.samples, EncoderMode::Classic);
    const double quality = EncodedSnr(signal.samples, EncoderMode::Quality);
    const double floor = spuenc_signals::FloorSnrDb(signal.samples);
    const double classic_time = EncodeSeconds(signal.samples, EncoderMode::Classic);
    const double quality_time = EncodeSeconds(signal.samples, EncoderMode::Quality);
    classic_total += classic_time;
    quality_total += quality_time;
    const bool met = quality - classic >= signal.wanted_gain;
    std::printf("%-32s %5d %5.1f | %7.2f %7.2f %+6.2f %5.1f%s | %7.2f %+7.2f %+7.2f | %7.1f %7.1f %6.1f\n",
                signal.name.c_str(), signal.rate, static_cast<double>(signal.samples.size()) / signal.rate,
                classic, quality, quality - classic, signal.wanted_gain, met ? " " : "!", floor,
                quality - floor, classic + signal.wanted_gain - floor, classic_time * 1000,
                quality_time * 1000, quality_time / classic_time);
  }
  std::printf("(! after the wanted gain: -Q falls short of it)\n");
  std::printf("processor time, all sounds: default %.1f ms, -Q %.1f ms, -Q/default %.1f\n",
              classic_total * 1000, quality_total * 1000, quality_total / classic_total);
  std::fflush(stdout);
}

void PrintWidestTable(const std::vector<Signal>& signals) {
  spuenc::QualitySettings widest;
  widest.shifts_below = adpcm::MAX_SHIFT;
  widest.shifts_above = adpcm::MAX_SHIFT;
  widest.refined = spuenc::MAX_REFINED;
  widest.trellis_width = spuenc::MAX_TRELLIS_WIDTH;
  widest.refine_within = 0;
  std::printf("\n%-32s %5s | %7s %7s %7s\n", "signal", "rate", "-Q", "widest", "more");
  for (const Signal& signal : signals) {
    const double quality = EncodedSnr(signal.samples, EncoderMode::Quality);
    const auto decoded =
        spuenc::DecodeBlocks(spuenc::EncodeSound(signal.samples, false, EncoderMode::Quality, widest));
    const double snr = decoded.Ok() ? SnrDb(signal.samples, *decoded) : -1000.0;
    std::printf("%-32s %5d | %7.2f %7.2f %+7.2f\n", signal.name.c_str(), signal.rate, quality, snr,
                snr - quality);
  }
  std::fflush(stdout);
}

void BM_Encode(benchmark::State& state, const Signal* signal, EncoderMode mode) {
  for (auto _ : state) benchmark::DoNotOptimize(spuenc::EncodeSound(signal->samples, false, mode));
  state.counters["SNR_dB"] = EncodedSnr(signal->samples, mode);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(signal->samples.size()));
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<Signal> signals = Signals();
  PrintTable(signals);
  // --widest is this program's own; Google Benchmark would refuse it.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--widest") continue;
    PrintWidestTable(signals);
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    break;
  }
  for (const Signal& signal : signals) {
    const std::string name = signal.name + " " + std::to_string(signal.rate) + " Hz";
    benchmark::RegisterBenchmark(("default/" + name).c_str(), BM_Encode, &signal, EncoderMode::Classic)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("-Q/" + name).c_str(), BM_Encode, &signal, EncoderMode::Quality)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
