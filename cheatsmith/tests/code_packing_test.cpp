#include "cheatsmith/core/code_packing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cheatsmith/core/match_finder.h"
#include "cheatsmith/tests/reference_packer.h"

namespace cheatsmith {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReferencePack;

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Random(size_t count, uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<uint8_t>(rng() % alphabet);
  return out;
}

TEST(CodePacking, ExampleStreams) {
  const Bytes thousand_sevens = Concat({Repeat(7, 1000), {0xFF}});
  struct Row {
    const char* name;
    Bytes input;
    Bytes packed;
  } rows[] = {
      {"empty list", {0xFF}, {0x40, 0xFF, 0x00}},
      {"four A", {0x41, 0x41, 0x41, 0x41}, {0x52, 0x41, 0xFF, 0x00}},
      {"seven 07", Repeat(7, 7), {0x56, 0x07, 0xFF, 0x80, 0x00}},
      {"1000 x 07 then FF", thousand_sevens, {0x5F, 0x07, 0xFF, 0xF5, 0xF1, 0xFF, 0x00, 0x00}},
      // two literals, distance 2 length 2 (bits 0 0 1 0 0), the end mark 1 0
      {"pair repeat of length 2", {1, 2, 1, 2}, {0x24, 0x01, 0x02, 0xFE, 0x00}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PackCodeData(row.input), row.packed) << row.name;
    const UnpackResult unpacked = UnpackCodeData(row.packed, WORK_AREA_SIZE);
    ASSERT_TRUE(unpacked.Ok()) << row.name;
    EXPECT_EQ(unpacked.data, row.input) << row.name;
    EXPECT_EQ(unpacked.stream_used, row.packed.size()) << row.name;
  }
}

// Bytes below 0x80 counting up, so that the marker pair AA BB never occurs.
Bytes Filler(size_t count, uint8_t start = 0) {
  Bytes out(count);
  for (size_t k = 0; k < count; ++k) out[k] = static_cast<uint8_t>((start + k) & 0x7F);
  return out;
}

const Bytes MARKER = {0xAA, 0xBB};

TEST(CodePacking, WindowAndTies) {
  struct Row {
    const char* name;
    Bytes data;
    size_t from_end; // the query is this many bytes before the end
    size_t length;   // 0: no run
    size_t distance;
  } rows[] = {
      {"distance 255, short form", Concat({MARKER, Filler(253), MARKER}), 2, 2, 255},
      {"distance 256, H FF L 15", Concat({MARKER, Filler(254), MARKER}), 2, 2, 256},
      {"distance 4351, H 00 L 0", Concat({MARKER, Filler(4349), MARKER}), 2, 2, 4351},
      {"distance 4352 is out of the window", Concat({MARKER, Filler(4350), MARKER}), 2, 0, 0},
      {"equal runs at 10 and 300: the nearer", Concat({MARKER, Filler(288), MARKER, Filler(8, 5), MARKER}), 2,
       2, 10},
      {"a longer run wins over a nearer one",
       Concat({MARKER, {1, 2, 3}, Filler(295, 9), MARKER, {1}, Filler(5, 40), MARKER, {1, 2, 3}}), 5, 5, 308},
  };
  for (const auto& row : rows) {
    const Match match = MatchFinder(row.data, PACK_WINDOW).Find(row.data.size() - row.from_end);
    EXPECT_EQ(match.length, row.length) << row.name;
    if (row.length != 0) {
      EXPECT_EQ(match.distance, row.distance) << row.name;
    }
    const Bytes packed = PackCodeData(row.data);
    EXPECT_EQ(packed, ReferencePack(row.data)) << row.name;
    const UnpackResult unpacked = UnpackCodeData(packed, WORK_AREA_SIZE);
    ASSERT_TRUE(unpacked.Ok()) << row.name;
    EXPECT_EQ(unpacked.data, row.data) << row.name;
  }
}

// Inputs for comparing the packer with the reference, also on the suffix
// array search alone.
std::vector<std::pair<std::string, Bytes>> ComparisonInputs() {
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.emplace_back("one byte", Bytes{0x42});
  inputs.emplace_back("random bytes", Random(12000, 1));
  inputs.emplace_back("two-letter alphabet", Random(12000, 2, 2));
  inputs.emplace_back("four-letter alphabet", Random(12000, 3, 4));
  inputs.emplace_back("one repeated byte", Repeat(0x00, 9000));
  // Runs of one byte of every length, some longer and some shorter than the
  // run at the query, so that each case of a run's best candidate occurs.
  Bytes runs;
  std::mt19937 run_rng(6);
  while (runs.size() < 12000) {
    const uint8_t value = run_rng() % 4 == 0 ? 0xEE : 0x00;
    runs.insert(runs.end(), 1 + run_rng() % (run_rng() % 8 == 0 ? 600 : 12), value);
    runs.push_back(static_cast<uint8_t>(1 + run_rng() % 3));
  }
  inputs.emplace_back("runs of one byte", runs);
  // Long runs that break late: a random block repeated with one byte changed
  // near the end of each copy, beyond and within the window.
  Bytes block = Random(1500, 4);
  Bytes late;
  for (int copy = 0; copy < 8; ++copy) {
    Bytes changed = block;
    changed[1490 - copy] ^= 0x5A;
    late.insert(late.end(), changed.begin(), changed.end());
  }
  inputs.emplace_back("runs breaking late", late);
  // Many equal candidates: a short period with a single changed byte now
  // and then.
  Bytes periodic;
  std::mt19937 rng(5);
  for (size_t k = 0; k < 15000; ++k) periodic.push_back(static_cast<uint8_t>(k % 7 == 0 ? rng() % 3 : k % 5));
  inputs.emplace_back("periodic with noise", periodic);
  // Two bytes repeated, one changed every 30 to 90 bytes: thousands of
  // candidates with equally long runs, enough work on the chains for the
  // suffix array to take over part way.
  Bytes pairs(12000);
  for (size_t k = 0; k < pairs.size(); ++k) pairs[k] = k % 2 ? 0xC3 : 0x5A;
  for (size_t k = 60; k < pairs.size(); k += 30 + rng() % 60)
    pairs[k] ^= static_cast<uint8_t>(1 + rng() % 255);
  inputs.emplace_back("two-byte period, changed bytes", pairs);
  // Code-data-like: aligned address/value pairs with small values.
  Bytes lines;
  for (uint32_t k = 0; k < 1500; ++k) {
    const uint32_t address = 0x80010000u + (rng() % 0x4000) * 4;
    const uint32_t value = rng() % 3 == 0 ? rng() % 0x10000 : 0x03E7;
    for (int b = 0; b < 4; ++b) lines.push_back(static_cast<uint8_t>(address >> (8 * b)));
    for (int b = 0; b < 4; ++b) lines.push_back(static_cast<uint8_t>(value >> (8 * b)));
  }
  lines.push_back(0xFF);
  inputs.emplace_back("code lines", lines);
  return inputs;
}

// Walks the input as the packer does and says whether the suffix array took
// over.
bool PackingSwitches(const Bytes& data) {
  MatchFinder finder(data, PACK_WINDOW);
  for (size_t i = 1; i < data.size();) {
    const Match match = finder.Find(i);
    i += match.length != 0 ? match.length : 1;
  }
  return finder.UsingSuffixArray();
}

TEST(CodePacking, SameBytesAsReferenceAndRoundTrip) {
  bool switched = false;
  for (const auto& [name, data] : ComparisonInputs()) {
    switched |= PackingSwitches(data);
    const Bytes packed = PackCodeData(data);
    EXPECT_EQ(packed, ReferencePack(data)) << name;
    const UnpackResult unpacked = UnpackCodeData(packed, WORK_AREA_SIZE);
    ASSERT_TRUE(unpacked.Ok()) << name;
    EXPECT_EQ(unpacked.data, data) << name;
  }
  EXPECT_TRUE(switched); // the comparison covers both searches
}

// The suffix array search gives the same matches as the chains, from the
// first query on and when it takes over part way.
TEST(CodePacking, SuffixArraySearchAgreesWithChains) {
  bool switched_part_way = false;
  for (const auto& [name, data] : ComparisonInputs()) {
    MatchFinder chains(data, PACK_WINDOW, UINT64_MAX);
    MatchFinder suffixes(data, PACK_WINDOW);
    suffixes.UseSuffixArray();
    MatchFinder switching(data, PACK_WINDOW, data.size() / 2);
    for (size_t i = 1; i < data.size(); ++i) {
      const Match expected = chains.Find(i);
      const bool before = switching.UsingSuffixArray();
      for (const Match& got : {suffixes.Find(i), switching.Find(i)}) {
        ASSERT_EQ(got.length, expected.length) << name << " at " << i;
        if (expected.length != 0) {
          ASSERT_EQ(got.distance, expected.distance) << name << " at " << i;
        }
      }
      switched_part_way |= !before && switching.UsingSuffixArray() && i > 1;
    }
    EXPECT_FALSE(chains.UsingSuffixArray()) << name;
  }
  EXPECT_TRUE(switched_part_way);
}

TEST(CodePacking, DamagedStreamsAreRefused) {
  struct Row {
    const char* name;
    Bytes stream;
    size_t max_output;
    UnpackError error;
  } rows[] = {
      {"empty", {}, WORK_AREA_SIZE, UnpackError::kTruncated},
      {"no first literal", {0x40}, WORK_AREA_SIZE, UnpackError::kTruncated},
      {"literals and no end mark", {0x00, 0x41, 0x42}, WORK_AREA_SIZE, UnpackError::kTruncated},
      {"end mark without its byte", {0x40, 0xFF}, WORK_AREA_SIZE, UnpackError::kTruncated},
      // literal, then a short reference of distance 2 with only 1 byte out
      {"reference before the start", {0x50, 0x41, 0xFE, 0x00}, WORK_AREA_SIZE, UnpackError::kBeforeStart},
      // literal, then a long reference of distance 4351 (H = 0, L = 0)
      {"long reference before the start",
       {0x60, 0x41, 0x00, 0x00, 0x00},
       WORK_AREA_SIZE,
       UnpackError::kBeforeStart},
      // distance 1, then a length code whose pairs go on past the stream
      {"length code cut short", {0x57, 0x41, 0xFF, 0xFF}, WORK_AREA_SIZE, UnpackError::kTruncated},
      {"length code past the limit",
       {0x57, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       100,
       UnpackError::kOutputTooLarge},
      {"1000 bytes into 999",
       {0x5F, 0x07, 0xFF, 0xF5, 0xF1, 0xFF, 0x00, 0x00},
       999,
       UnpackError::kOutputTooLarge},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(UnpackCodeData(row.stream, row.max_output).error, row.error) << row.name;
  }
  // Bytes after the end mark are not read.
  const UnpackResult trailing = UnpackCodeData(Bytes{0x40, 0xFF, 0x00, 0x12, 0x34}, WORK_AREA_SIZE);
  ASSERT_TRUE(trailing.Ok());
  EXPECT_EQ(trailing.data, Bytes{0xFF});
  EXPECT_EQ(trailing.stream_used, 3u);
}

TEST(CodePacking, EmptyInputGivesNoStream) { EXPECT_TRUE(PackCodeData({}).empty()); }

} // namespace
} // namespace cheatsmith
