// Packing 262,144 bytes of code data (the most a read-only save holds) on
// four inputs, beside gzip -9 on the same bytes in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_packing.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t INPUT_SIZE = 262144;

// A generated code list of a few thousand codes, as people write them:
// games with a master code, named codes of one to six lines, typical
// address ranges and mostly small values.
Bytes RealisticCodeData() {
  std::mt19937 rng(2024);
  static const char* const WORDS[] = {"Infinite", "Max",   "Health", "Money", "Lives", "Ammo",   "Have",
                                      "All",      "Items", "Weapon", "Level", "Stage", "Select", "Time",
                                      "Stop",     "Speed", "Power",  "Jump",  "Magic", "Armor",  "Key"};
  auto name = [&](int words) {
    std::string text;
    for (int k = 0; k < words; ++k) {
      if (k != 0) text += ' ';
      text += WORDS[rng() % std::size(WORDS)];
    }
    return text;
  };
  auto line = [&](std::string& text, uint32_t base) {
    static const uint32_t TYPES[] = {0x80000000, 0x80000000, 0x80000000, 0x30000000, 0xD0000000, 0xE0000000};
    const uint32_t address = TYPES[rng() % std::size(TYPES)] | (base + (rng() % 0x800) * 2);
    const uint32_t value = rng() % 4 == 0 ? rng() % 0x10000 : (rng() % 2 ? 0x03E7 : 0x00FF);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08X %04X\n", address, value);
    text += buffer;
  };
  std::string text;
  int codes = 0;
  while (codes < 6000) {
    text.append("\"").append(name(3)).append("\"\n\"master code\"\n");
    const uint32_t base = 0x00010000 + (rng() % 0x1E0) * 0x1000;
    for (int k = 0; k < 2; ++k) line(text, base);
    const int game_codes = 20 + static_cast<int>(rng() % 40);
    for (int c = 0; c < game_codes; ++c, ++codes) {
      text.append("\"").append(name(1 + static_cast<int>(rng() % 3))).append("\"");
      text.append(rng() % 5 == 0 ? " .off\n" : "\n");
      const int lines = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < lines; ++k) line(text, base);
    }
    text += ".end\n\n";
  }
  const auto compiled =
      cheatsmith::CompileCodeList({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                  {.code_offset = 0, .block_size = 0, .limit_check = false});
  Bytes data = compiled.code_data;
  if (data.size() < INPUT_SIZE) {
    std::fprintf(stderr, "generated code data too short: %zu bytes\n", data.size());
    std::abort();
  }
  data.resize(INPUT_SIZE);
  data.back() = 0xFF;
  return data;
}

Bytes RandomBytes() {
  std::mt19937 rng(7);
  Bytes data(INPUT_SIZE);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

Bytes RepeatedByte() { return Bytes(INPUT_SIZE, 0x07); }

// Against the search: two bytes repeated throughout, with one byte changed
// every 30 to 90 bytes. Every query has thousands of candidates in the
// window with equally long runs that break late (at the next changed byte),
// and the chains do so much work that the suffix array takes over: the
// slowest input relative to gzip -9 found for this search (others tried:
// runs of one byte, periods of 3 to 16, one- and two-bit alphabets, long
// blocks repeated with late changes).
Bytes Adversarial() {
  std::mt19937 rng(11);
  const uint8_t pair[2] = {0x5A, 0xC3};
  Bytes data(INPUT_SIZE);
  for (size_t k = 0; k < INPUT_SIZE; ++k) data[k] = pair[k % 2];
  for (size_t k = 60; k < INPUT_SIZE; k += 30 + rng() % 60) data[k] ^= static_cast<uint8_t>(1 + rng() % 255);
  return data;
}

const Bytes& Input(int which) {
  static const Bytes inputs[] = {RealisticCodeData(), RandomBytes(), RepeatedByte(), Adversarial()};
  return inputs[which];
}

const char* const CASE_NAMES[] = {"realistic", "random", "repeated", "adversarial"};

void BM_Pack(benchmark::State& state) {
  const Bytes& data = Input(static_cast<int>(state.range(0)));
  size_t packed = 0;
  for (auto _ : state) {
    auto stream = cheatsmith::PackCodeData(data);
    packed = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetLabel(CASE_NAMES[state.range(0)]);
  state.counters["packed"] = static_cast<double>(packed);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// gzip -9 as a subprocess on the same bytes, timed by the wall clock.
void BM_Gzip9(benchmark::State& state) {
  const Bytes& data = Input(static_cast<int>(state.range(0)));
  char path[] = "/tmp/cheatsmith_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    state.SkipWithError("cannot write the temporary file");
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  const std::string command = std::string("gzip -9 -c ") + path + " > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (status != 0) {
      state.SkipWithError("gzip failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  unlink(path);
  state.SetLabel(CASE_NAMES[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_Pack)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gzip9)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
