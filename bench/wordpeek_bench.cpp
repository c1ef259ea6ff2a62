// How long listing the words takes: a full table of short words, and the
// worst case where no record ends and every word runs on to the image end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "wordpeek/core/word_image.h"

namespace {

using namespace wordpeek;

std::vector<uint8_t> MarkedImage() {
  std::vector<uint8_t> image(IMAGE_SIZE, 0);
  std::copy(IMAGE_MARKER.begin(), IMAGE_MARKER.end(), image.begin() + MARKER_OFFSET);
  return image;
}

// 272 words of eight characters, switching sets as game words do.
std::vector<uint8_t> FullTable() {
  std::vector<uint8_t> image = MarkedImage();
  const uint8_t word[] = {0x51, 0x52, 0x0F, 0x41, 0x42, 0x20, 0xB1, 0xB2, 0xB3, 0xB4, 0x00};
  for (size_t r = 0; r < WORD_RECORD_COUNT; ++r) {
    std::copy(std::begin(word), std::end(word), image.begin() + WORD_TABLE_OFFSET + r * WORD_RECORD_SIZE);
  }
  return image;
}

// No zero byte from the word table to the end of the image.
std::vector<uint8_t> RunOnTable() {
  std::vector<uint8_t> image = MarkedImage();
  std::fill(image.begin() + WORD_TABLE_OFFSET, image.end(), 0x51);
  return image;
}

void BM_WordList(benchmark::State& state, std::vector<uint8_t> (*make)()) {
  const std::vector<uint8_t> image = make();
  size_t bytes = 0;
  for (auto _ : state) {
    auto words = WordList(image);
    bytes = 0;
    for (const auto& word : words) bytes += word.size();
    benchmark::DoNotOptimize(words);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_WordList, full_table, FullTable);
BENCHMARK_CAPTURE(BM_WordList, run_on_table, RunOnTable);

void BM_ClipboardText(benchmark::State& state) {
  const std::vector<uint8_t> image = FullTable();
  for (auto _ : state) benchmark::DoNotOptimize(ClipboardText(image));
}
BENCHMARK(BM_ClipboardText);

// Deleting every word from the top, one by one.
void BM_ClearAllWords(benchmark::State& state) {
  const std::vector<uint8_t> full = FullTable();
  for (auto _ : state) {
    std::vector<uint8_t> image = full;
    while (ClearWord(image, 0)) {
    }
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ClearAllWords);

} // namespace
