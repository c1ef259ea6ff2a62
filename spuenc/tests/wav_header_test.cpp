/*
 * Feeds WAV files built in memory, whole, altered or cut short, to CheckWavFormat and
 * CheckDataChunk and compares the verdicts. Check joins the two steps: the format check yields the
 * offset where the data chunk must stand, and the second check sees only the few bytes found
 * there. The expected values depend on the order of the checks, since the first one that fails
 * decides the result.
 */
#include "spuenc/core/wav_header.h"

#include "wav_fixture.h"

#include <gtest/gtest.h>

namespace {

using spuenc::WavCheck;
using spuenc_test::MakeWav;
using spuenc_test::WavFields;

// Runs both checks the way the program does: the fixed head, then the
// eight bytes at the data chunk offset.
spuenc::WavCheck Check(const std::vector<uint8_t>& file, uint32_t* data_size = nullptr,
                       uint32_t* rate = nullptr) {
  const auto head = std::span(file).first(std::min(file.size(), spuenc::WAV_FORMAT_BYTES));
  const spuenc::WavFormat format = spuenc::CheckWavFormat(head);
  if (format.check != WavCheck::Ok) return format.check;
  // The outputs are filled as far as the checks get: neither after a format failure, but data_size
  // even when the data check fails.
  if (rate) *rate = format.sample_rate;
  std::span<const uint8_t> at;
  // An offset at or past the end leaves the span empty instead of calling subspan out of range,
  // and an empty span gives NoDataChunk.
  if (format.data_chunk_offset < file.size()) {
    at = std::span(file).subspan(format.data_chunk_offset);
    at = at.first(std::min(at.size(), spuenc::WAV_DATA_HEADER_BYTES));
  }
  const spuenc::WavData data = spuenc::CheckDataChunk(at);
  if (data_size) *data_size = data.data_size;
  return data.check;
}

TEST(WavHeader, ChecksInOrder) {
  struct Row {
    const char* name;
    WavFields fields;
    WavCheck expected;
  };
  auto with = [](auto change) {
    WavFields fields;
    fields.samples = {1, 2, 3};
    change(fields);
    return fields;
  };
  const Row rows[] = {
      {"good", with([](WavFields&) {}), WavCheck::Ok},
      {"not WAVE", with([](WavFields& s) { s.form = "AVI "; }), WavCheck::NotWav},
      {"not fmt", with([](WavFields& s) { s.fmt_tag = "LIST"; }), WavCheck::NotWav},
      {"fourth fmt character free", with([](WavFields& s) { s.fmt_tag = "fmtX"; }), WavCheck::Ok},
      {"not PCM", with([](WavFields& s) { s.format_tag = 3; }), WavCheck::NotPcm},
      {"stereo", with([](WavFields& s) { s.channels = 2; }), WavCheck::NotMono},
      {"8 bit", with([](WavFields& s) { s.bits = 8; }), WavCheck::Not16Bit},
      // Format is checked before channels, channels before bits.
      {"stereo float", with([](WavFields& s) { s.format_tag = 3, s.channels = 2; }), WavCheck::NotPcm},
      {"stereo 8 bit", with([](WavFields& s) { s.channels = 2, s.bits = 8; }), WavCheck::NotMono},
      {"fmt of 18", with([](WavFields& s) { s.fmt_size = 18; }), WavCheck::Ok},
      {"LIST before data",
       with([](WavFields& s) { s.between = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'}; }),
       WavCheck::NoDataChunk},
  };
  for (const Row& row : rows) EXPECT_EQ(Check(MakeWav(row.fields)), row.expected) << row.name;
}

TEST(WavHeader, FmtSizePointingPastTheFile) {
  WavFields fields;
  auto file = MakeWav(fields);
  // Sets the fmt size to 0xFFFFFFF0, lowest byte first. Added to 20 in 32 bits it would wrap to 4,
  // an offset inside the file, so the sum needs a wider type.
  file[16] = 0xF0, file[17] = 0xFF, file[18] = 0xFF, file[19] = 0xFF;
  EXPECT_EQ(Check(file), WavCheck::NoDataChunk);
  const spuenc::WavFormat format = spuenc::CheckWavFormat(std::span(file).first(36));
  EXPECT_EQ(format.data_chunk_offset, 20 + 0xFFFFFFF0ull); // no 32-bit wrap
}

TEST(WavHeader, ReadsRateAndDataSize) {
  WavFields fields;
  fields.fmt_size = 18;
  fields.sample_rate = 12345;
  fields.data_size = 101;
  const auto file = MakeWav(fields);
  // With F = 18 the data tag stands at 38.
  ASSERT_EQ(file[38], 'd');
  uint32_t size = 0, rate = 0;
  EXPECT_EQ(Check(file, &size, &rate), WavCheck::Ok);
  EXPECT_EQ(size, 101u);
  EXPECT_EQ(rate, 12345u);
}

TEST(WavHeader, TruncatedFilesFailTheFieldTheyLack) {
  WavFields fields;
  fields.samples = {1};
  const auto file = MakeWav(fields);
  struct Row {
    size_t length;
    WavCheck expected;
  };
  // A field fails until its last byte is there: the format tag is complete at length 22, the
  // channels at 24, the bits at 36 and the data size at 44. Length 44 passes although the sample
  // is cut off, since these checks need only the header.
  constexpr Row rows[] = {{0, WavCheck::NotWav},    {11, WavCheck::NotWav},      {15, WavCheck::NotWav},
                          {19, WavCheck::NotWav},   {21, WavCheck::NotPcm},      {23, WavCheck::NotMono},
                          {35, WavCheck::Not16Bit}, {36, WavCheck::NoDataChunk}, {43, WavCheck::NoDataChunk},
                          {44, WavCheck::Ok}};
  for (const Row& row : rows) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(row.length));
    EXPECT_EQ(Check(cut), row.expected) << "length " << row.length;
  }
}

} // namespace
