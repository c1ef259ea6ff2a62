// Scanning a 700 MiB file for samples against reading it, in the same run.
//
// The file is made in /tmp when the first benchmark starts (1 MiB pieces of
// the shared real VAG files in noise, zeros and text, or made-up blocks when
// the shared data is missing) and removed at exit. Writing it leaves it in
// the page cache, and a first read makes sure, so both sides read memory:
//   ReadFile   read() in 1 MiB chunks into one buffer (what `cat FILE >
//              /dev/null` does)
//   ScanFile   SampleFile::Open and Scan on the memory-mapped file
//   ScanVsRead both passes in every iteration, timed apart; `ratio` is scan
//              time over read time (the goal: at most 2)
// Memory: `anon_MiB` is the largest anonymous resident memory (heap, stacks)
// seen during a scan, which is what the process holds beyond the mapping;
// `mapped_MiB` the largest file-backed resident memory (the mapping's pages
// still held, the program's own code and libraries).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "soundscope/core/sample_file.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PIECE = size_t{1} << 20;
constexpr size_t PIECES = 700;
constexpr size_t READ_CHUNK = size_t{1} << 20;

std::string BenchPath() { return "/tmp/soundscope_scan_bench_" + std::to_string(::getpid()) + ".bin"; }

void RemoveBenchFile() { std::remove(BenchPath().c_str()); }

// One 1 MiB piece: samples after zeros, noise and text between them.
std::vector<uint8_t> Piece(std::mt19937& random) {
  std::vector<std::vector<uint8_t>> bodies;
  const fs::path folder = fs::path(SUITE_SHARED_DATA) / "sound";
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("nolibgs-", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.size() > 64) bodies.emplace_back(bytes.begin() + 48, bytes.begin() + 48 + (bytes.size() - 48) / 16 * 16);
    }
  }
  if (bodies.empty()) {
    std::vector<uint8_t> made(16 * 2000, 0);
    for (size_t b = 1; b < 2000; ++b) {
      made[16 * b] = static_cast<uint8_t>((random() % 5) << 4 | random() % 13);
      made[16 * b + 1] = b == 1999 ? 1 : 0;
      for (int i = 2; i < 16; ++i) made[16 * b + i] = static_cast<uint8_t>(random());
    }
    bodies.push_back(made);
  }
  std::vector<uint8_t> piece;
  size_t turn = 0;
  while (piece.size() < PIECE) {
    const size_t filler = 16 * (64 + random() % 512);
    for (size_t i = 0; i < filler; ++i)
      piece.push_back(turn % 3 == 0 ? static_cast<uint8_t>(random()) : turn % 3 == 1 ? 0 : "sound test text "[i % 16]);
    const auto& body = bodies[turn % bodies.size()];
    piece.insert(piece.end(), body.begin(), body.end());
    ++turn;
  }
  piece.resize(PIECE);
  return piece;
}

const std::string& BenchFile() {
  static const std::string path = [] {
    const std::string made = BenchPath();
    std::mt19937 random(700);
    std::ofstream out(made, std::ios::binary);
    for (size_t i = 0; i < PIECES; ++i) {
      const std::vector<uint8_t> piece = Piece(random);
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    }
    out.close();
    std::atexit(RemoveBenchFile);
    return made;
  }();
  return path;
}

uint64_t ReadAll(const std::string& path) {
  std::vector<char> buffer(READ_CHUNK);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  uint64_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<uint64_t>(n);
  ::close(fd);
  return total;
}

// "RssAnon:    1234 kB" and "RssFile: ..." from /proc/self/status, in KiB.
void ResidentKiB(uint64_t& anon, uint64_t& file) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) anon = std::strtoull(line.c_str() + 8, nullptr, 10);
    if (line.rfind("RssFile:", 0) == 0) file = std::strtoull(line.c_str() + 8, nullptr, 10);
  }
}

struct ScanFigures {
  size_t samples = 0;
  uint64_t anon_kib = 0;
  uint64_t file_kib = 0;
};

ScanFigures ScanOnce(const std::string& path) {
  ScanFigures figures;
  const auto file = soundscope::SampleFile::Open(path);
  if (!file) return figures;
  soundscope::ScanControl control;
  uint64_t calls = 0;
  control.progress = [&](uint64_t, uint64_t) {
    if (++calls % 16 != 0) return; // every 64 MiB
    uint64_t anon = 0;
    uint64_t mapped = 0;
    ResidentKiB(anon, mapped);
    figures.anon_kib = std::max(figures.anon_kib, anon);
    figures.file_kib = std::max(figures.file_kib, mapped);
  };
  figures.samples = file->Scan(control).samples.size();
  return figures;
}

void ReportMemory(benchmark::State& state, const ScanFigures& figures) {
  state.counters["samples"] = static_cast<double>(figures.samples);
  state.counters["anon_MiB"] = static_cast<double>(figures.anon_kib) / 1024.0;
  state.counters["mapped_MiB"] = static_cast<double>(figures.file_kib) / 1024.0;
}

void ReadFile(benchmark::State& state) {
  const std::string& path = BenchFile();
  ReadAll(path); // into the page cache, if it is not there yet
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PIECE * PIECES));
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ScanFile(benchmark::State& state) {
  const std::string& path = BenchFile();
  ReadAll(path);
  ScanFigures figures;
  for (auto _ : state) figures = ScanOnce(path);
  ReportMemory(state, figures);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PIECE * PIECES));
}
BENCHMARK(ScanFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ScanVsRead(benchmark::State& state) {
  const std::string& path = BenchFile();
  ReadAll(path);
  double read_s = 0;
  double scan_s = 0;
  ScanFigures figures;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadAll(path));
    const auto t1 = std::chrono::steady_clock::now();
    figures = ScanOnce(path);
    const auto t2 = std::chrono::steady_clock::now();
    read_s += std::chrono::duration<double>(t1 - t0).count();
    scan_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = 1000.0 * read_s / n;
  state.counters["scan_ms"] = 1000.0 * scan_s / n;
  state.counters["ratio"] = scan_s / read_s;
  ReportMemory(state, figures);
}
BENCHMARK(ScanVsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
