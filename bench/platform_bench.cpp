// Costs of the platform layer that the programs pay per item or per frame:
// Shift-JIS display text (each list item, each title) and picture
// conversion (each frame buffer grab shown).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/byte_io.h"
#include "platform/dib.h"
#include "platform/shift_jis.h"

namespace {

// A game word: hiragana and kanji, 16 bytes.
const std::string WORD = "\x82\xB9\x81\x5B\x82\xD4\x93\xFA\x96\x7B\x8C\xEA\x82\xA0\x82\xA2";

void BM_ShiftJisWord(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ShiftJisToUtf8(WORD));
}
BENCHMARK(BM_ShiftJisWord);

void BM_ShiftJisText64K(benchmark::State& state) {
  std::string text;
  while (text.size() < 65536) text += WORD + "ABC\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(platform::ShiftJisToUtf8(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ShiftJisText64K);

void BM_Utf8ToShiftJisLine(benchmark::State& state) {
  const std::string line = "セーブしてもよろしいですか？ ABC";
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf8ToShiftJisString(line));
}
BENCHMARK(BM_Utf8ToShiftJisLine);

// A whole frame buffer as a picture: 1024 x 512, 16-bit or 24-bit, bottom-up.
void BM_DibToImage(benchmark::State& state) {
  platform::DibFormat format;
  format.width = 1024;
  format.rows = 512;
  format.bit_count = static_cast<uint16_t>(state.range(0));
  std::vector<uint8_t> bits(format.ImageSize());
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) benchmark::DoNotOptimize(platform::DibToImage(format, bits));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 512);
}
BENCHMARK(BM_DibToImage)->Arg(16)->Arg(24);

} // namespace
