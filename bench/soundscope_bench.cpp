// soundscope's scan over a full 512 KiB sound memory image, and the decoder
// on the longest sample that fits the play buffer (18724 blocks, 524272
// samples), in samples per second; beside it, ffmpeg decoding a VAG file of
// the same blocks (whole process, so its start-up is included), in the same
// run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_memory.h"
#include "spuenc/core/vag_file.h"

namespace {

namespace fs = std::filesystem;
using namespace soundscope;

// Times the sample scan and the sample decoder on sound memory images built from fixed seeds
// before the timed loops start. Next feeds RandomBlock, which both image builders call block by
// block. The decoder and ffmpeg get the same blocks from LongestSampleImage, so their
// samples_per_second counters can be compared. The division here rounds down, so only whole blocks
// count.
constexpr uint32_t LONGEST_BLOCKS = PLAY_BUFFER_SAMPLES / 28;

// Steps a linear congruential generator whose state the caller holds; the product wraps modulo
// 2^32. The low eight bits are dropped because they repeat with short periods, which the callers'
// % would expose.
uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Blocks of varied data: filters 0-4, shifts 0-12, random values.
void RandomBlock(uint8_t* block, uint8_t flag, uint32_t& seed) {
  block[0] = static_cast<uint8_t>((Next(seed) % 5) << 4 | (Next(seed) % 13));
  block[1] = flag;
  for (int i = 2; i < 16; ++i) block[i] = static_cast<uint8_t>(Next(seed));
}

// The whole image filled with samples of 3 to 200 blocks, a zero block
// between each two, as a game's sound memory looks.
std::vector<uint8_t> FullImage() {
  std::vector<uint8_t> memory(SOUND_MEMORY_BYTES, 0);
  uint32_t seed = 1;
  size_t at = SCAN_START;
  // The largest sample takes 200 blocks and its separator one, so 202 leaves room for any length
  // drawn below.
  while (at + 16 * 202 <= memory.size()) {
    const uint32_t blocks = 3 + Next(seed) % 198;
    for (uint32_t b = 0; b < blocks; ++b) RandomBlock(&memory[at + 16 * b], b + 1 == blocks ? 1 : 0, seed);
    // Steps one block further than was written, and that block keeps its zeros from the initial
    // fill: a sample of 3 blocks moves on by 64 bytes.
    at += 16 * (blocks + 1);
  }
  return memory;
}

// One sample from SCAN_START on, with flag 1 on its last block only and zeros after it.
std::vector<uint8_t> LongestSampleImage() {
  std::vector<uint8_t> memory(SOUND_MEMORY_BYTES, 0);
  uint32_t seed = 7;
  for (uint32_t b = 0; b < LONGEST_BLOCKS; ++b)
    RandomBlock(&memory[SCAN_START + 16 * b], b + 1 == LONGEST_BLOCKS ? 1 : 0, seed);
  return memory;
}

void BM_ScanSamplesFullImage(benchmark::State& state) {
  const std::vector<uint8_t> memory = FullImage();
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<uint32_t> starts = ScanSamples(memory);
    found = starts.size();
    benchmark::DoNotOptimize(starts.data());
  }
  state.counters["samples_listed"] = static_cast<double>(found);
  state.SetBytesProcessed(state.iterations() * int64_t{SOUND_MEMORY_BYTES});
}

void BM_DecodeLongestSample(benchmark::State& state) {
  const std::vector<uint8_t> memory = LongestSampleImage();
  std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
  size_t decoded = 0;
  for (auto _ : state) {
    decoded = DecodeSample(memory, SCAN_START, pcm).samples;
    benchmark::DoNotOptimize(pcm.data());
  }
  // Each block gives 28 samples, so 18724 blocks must give 524272; after an early stop the rate
  // would mislead.
  if (decoded != LONGEST_BLOCKS * 28u) state.SkipWithError("the sample did not decode whole");
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegVagDecodeLongestSample(benchmark::State& state) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const std::vector<uint8_t> memory = LongestSampleImage();
  const size_t bytes = 16 * LONGEST_BLOCKS;
  const fs::path vag =
      fs::temp_directory_path() / ("soundscope_bench_" + std::to_string(::getpid()) + ".vag");
  {
    // The size counts the silent block too: 16 + 299584 = 299600 bytes.
    const spuenc::VagHeader header =
        spuenc::BuildVagHeader(static_cast<uint32_t>(16 + bytes), 44100, "bench");
    const uint8_t silent[16] = {};
    // The inner scope closes this stream, so the file is flushed before ffmpeg opens it.
    std::ofstream out(vag, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(silent), sizeof silent);
    out.write(reinterpret_cast<const char*>(memory.data() + SCAN_START), static_cast<std::streamsize>(bytes));
  }
  const std::string command = "ffmpeg -v error -f vag -i '" + vag.string() + "' -f null - > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  fs::remove(vag);
  // The silent block is decoded as well: 524272 + 28 = 524300 samples per run.
  state.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(LONGEST_BLOCKS * 28u + 28u),
                                                            benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ScanSamplesFullImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLongestSample)->Unit(benchmark::kMicrosecond);
// Wall time, because ffmpeg works in a child process whose processor time is not in this process's
// own.
BENCHMARK(BM_FfmpegVagDecodeLongestSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace
