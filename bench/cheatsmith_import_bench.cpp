// cheatsmith's database import: --find over a folder of 5,000 database
// files (made from the real ones in the shared data, half of them as
// DuckStation files with a CHTDB title), and the import of the largest real
// file.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cheatsmith/app/import_steps.h"
#include "cheatsmith/core/cheat_import.h"
#include "platform/shift_jis.h"

namespace {

namespace fs = std::filesystem;

constexpr int FOLDER_FILES = 5000;

const fs::path RAW = fs::path(SUITE_SHARED_DATA) / "cheats" / "raw" / "libretro";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The real files cycled: even numbers as libretro files under a numbered
// name, odd ones as DuckStation files named by a serial.
class Folder {
public:
  Folder() : m_path(fs::temp_directory_path() / ("cheatsmith_find_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(m_path);
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(RAW)) sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (int k = 0; k < FOLDER_FILES; ++k) {
      const fs::path& source = sources[static_cast<size_t>(k) % sources.size()];
      if (k % 2 == 0) {
        std::ofstream(m_path / (std::to_string(k) + " " + source.filename().string())) << ReadText(source);
      } else {
        char serial[16];
        std::snprintf(serial, sizeof serial, "SLUS-%05d", k);
        std::ofstream out(m_path / (std::string(serial) + ".cht"));
        out << "; CHTDB: " << serial << " [" << source.stem().string() << "]\n";
        for (int c = 0; c < 20; ++c)
          out << "[Cheat " << c << "]\nType = Gameshark\n8001" << 1000 + c << " 0063\n\n";
      }
    }
  }
  ~Folder() { fs::remove_all(m_path); }
  std::string Path() const { return m_path.string(); }

private:
  fs::path m_path;
};

void BM_FindInFiveThousandFiles(benchmark::State& state) {
  static const Folder folder;
  size_t found = 0;
  for (auto _ : state) {
    found = cheatsmith::FindGames(folder.Path(), "alundra").size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["files"] = FOLDER_FILES;
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindInFiveThousandFiles)->Unit(benchmark::kMillisecond);

void BM_ImportLargestRealFile(benchmark::State& state) {
  fs::path largest;
  for (const auto& entry : fs::directory_iterator(RAW)) {
    if (largest.empty() || entry.file_size() > fs::file_size(largest)) largest = entry.path();
  }
  const std::string text = ReadText(largest);
  const std::vector<cheatsmith::DatabaseFile> files = {{largest.string(), {text.begin(), text.end()}}};
  for (auto _ : state) {
    auto list = cheatsmith::ImportCodeList(files, {}, [](std::string_view utf8, bool* lossless) {
      return platform::Utf8ToShiftJisString(utf8, lossless);
    });
    benchmark::DoNotOptimize(list);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ImportLargestRealFile)->Unit(benchmark::kMillisecond);

} // namespace
