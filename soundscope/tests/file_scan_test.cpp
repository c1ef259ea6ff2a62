/*
 * Checks that ScanFileBytes finds ADPCM samples in plain files and raw sector images, with exact
 * offsets, lengths and rates and no false finds. The RealSamples tests build files around real
 * sample data, scan them and compare the result with the recorded placements through Check; they
 * are skipped when that data is absent. FileSampleBlocks is then given the same placements and
 * must return the original blocks. The remaining tests use made-up blocks, noise and unusable
 * paths to pin down the run-length limits, the loop points and the error messages.
 */
#include "soundscope/core/file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "soundscope/core/disc_sectors.h"
#include "soundscope/core/sample_file.h"
#include "soundscope/core/vag_header.h"
#include "soundscope/tests/sample_fixtures.h"

namespace soundscope {
namespace {

namespace fs = std::filesystem;

struct Tally {
  size_t found = 0;
  size_t false_finds = 0;
};

// Every placed sample must be found with its exact start, length and rate;
// whatever else is listed is a false find.
Tally Check(const std::string& what, const test::BuiltFile& built, const FileScanResult& result) {
  // The map points into result.samples, so it is valid only while the result lives.
  std::map<uint64_t, const FoundSample*> by_offset;
  for (const FoundSample& s : result.samples) by_offset[s.offset] = &s;
  Tally tally;
  for (const test::Placed& p : built.placed) {
    const auto it = by_offset.find(p.offset);
    if (it == by_offset.end()) {
      ADD_FAILURE() << what << ": no sample found at " << p.offset;
      // A missing sample is recorded as a failure, but the others are still checked, so one run
      // reports all that went wrong.
      continue;
    }
    const FoundSample& s = *it->second;
    EXPECT_EQ(s.blocks, p.blocks) << what << " at " << p.offset;
    EXPECT_TRUE(s.has_end_block) << what << " at " << p.offset;
    // A placed rate of 0 means that the scan must give no rate, or 0.
    EXPECT_EQ(s.rate.value_or(0), p.rate) << what << " at " << p.offset;
    ++tally.found;
    // Matched samples leave the map, so whatever remains after the loop is a false find.
    by_offset.erase(it);
  }
  tally.false_finds = by_offset.size();
  for (const auto& [offset, s] : by_offset)
    std::printf("%s: false find at %llu, %u blocks\n", what.c_str(), static_cast<unsigned long long>(offset),
                s->blocks);
  std::printf("%s: %zu of %zu samples found, %zu false finds\n", what.c_str(), tally.found, built.placed.size(),
              tally.false_finds);
  return tally;
}

// Loads the real samples afresh for each test. A skip in SetUp also keeps the test body from
// running, so the bodies may rely on m_vags not being empty.
class RealSamples : public ::testing::Test {
protected:
  void SetUp() override {
    m_vags = test::LoadRealVags();
    if (m_vags.empty()) GTEST_SKIP() << "no ../shared/data/sound";
  }
  std::vector<test::RealVag> m_vags;
};

// The noise, zeros and text between the samples make no sample of their
// own: noise passes the block rules seven times running about once in
// 10^16 positions, text and zeros never; the fixture is the same bytes on
// every run, so any false find is a fault of the rules, and none is allowed.
TEST_F(RealSamples, EveryEmbeddedSampleIsFoundExactly) {
  const test::BuiltFile built = test::EmbedInFillers(m_vags);
  const FileScanResult result = ScanFileBytes(built.bytes);
  EXPECT_FALSE(result.raw_sectors);
  const Tally tally = Check("plain file", built, result);
  EXPECT_EQ(tally.found, built.placed.size());
  EXPECT_EQ(tally.false_finds, 0u);
  // The blocks handed out are the sample's own.
  for (size_t i = 0; i < built.placed.size(); ++i) {
    // Built from the placement and not taken from the scan result, so this checks the block
    // copying apart from the search.
    FoundSample s;
    s.offset = built.placed[i].offset;
    s.blocks = built.placed[i].blocks;
    const auto blocks = FileSampleBlocks(built.bytes, s);
    const auto& body = m_vags[i].body;
    ASSERT_EQ(blocks.size(), s.Bytes()) << m_vags[i].file;
    // first_block counts 16-byte blocks, so the sample's own data starts 16 * first_block bytes
    // into the body.
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), body.begin() + 16 * m_vags[i].first_block))
        << m_vags[i].file;
  }
}

TEST_F(RealSamples, RawImageIsReadThroughItsSectors) {
  const test::BuiltFile built = test::BuildRawImage(m_vags);
  ASSERT_EQ(built.bytes.size() % RAW_SECTOR_BYTES, 0u);
  const FileScanResult result = ScanFileBytes(built.bytes);
  EXPECT_TRUE(result.raw_sectors);
  const Tally tally = Check("raw image", built, result);
  EXPECT_EQ(tally.found, built.placed.size());
  EXPECT_EQ(tally.false_finds, 0u);
  // Every sample crosses sectors (the shortest is four sectors long); the
  // blocks come out whole, sector headers and error codes left out.
  for (size_t i = 0; i < built.placed.size(); ++i) {
    // The image may hold more placements than there are source files; the files are then used
    // again in turn, so placement i comes from file i modulo their number.
    const test::RealVag& vag = m_vags[i % m_vags.size()];
    FoundSample s;
    s.offset = built.placed[i].offset;
    s.blocks = built.placed[i].blocks;
    // A sample longer than two whole sectors cannot lie inside one, so the comparison below has to
    // cross sector boundaries.
    ASSERT_GT(s.Bytes(), 2 * RAW_SECTOR_BYTES);
    const auto blocks = FileSampleBlocks(built.bytes, s);
    ASSERT_EQ(blocks.size(), s.Bytes()) << vag.file;
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), vag.body.begin() + 16 * vag.first_block)) << vag.file;
  }
  // A size that is no whole number of sectors is a plain file.
  std::vector<uint8_t> longer = built.bytes;
  // The 16 extra bytes are less than a sector, so the size is no longer a multiple of one although
  // the sector data is unchanged.
  longer.resize(longer.size() + 16);
  EXPECT_FALSE(ScanFileBytes(longer).raw_sectors);
}

TEST_F(RealSamples, HeaderedVagGivesItsRateAndBlocks) {
  const test::RealVag& vag = m_vags.back();
  const std::span<const uint8_t> blocks(vag.body.data() + 16 * vag.first_block, 16 * vag.blocks);
  // The name has 22 characters, more than the header's name field holds, to exercise the cut.
  const std::vector<uint8_t> file = BuildHeaderedVag(blocks, 22050, "proyt_sample_name_long");
  // The built file has one extra 16-byte block between header and sample. It counts in data_size,
  // but the scan must start the sample after it.
  ASSERT_EQ(file.size(), VAG_HEADER_SIZE + 16 + blocks.size());
  const auto header = ReadVagHeader(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->rate, 22050u);
  EXPECT_EQ(header->data_size, 16 + blocks.size());
  EXPECT_EQ(header->version, 0x20u);
  EXPECT_EQ(header->name, "proyt_sample_nam"); // cut to 16 bytes
  const FileScanResult result = ScanFileBytes(file);
  ASSERT_EQ(result.samples.size(), 1u);
  EXPECT_EQ(result.samples[0].offset, VAG_HEADER_SIZE + 16);
  EXPECT_EQ(result.samples[0].rate, 22050u);
  EXPECT_EQ(result.samples[0].name, "proyt_sample_nam");
  // No header: another magic, a rate of 0, too short.
  std::vector<uint8_t> other_magic(file.begin(), file.begin() + 48);
  // Each copy differs from the good header in one respect only, so a rejection can be put down to
  // that field: here the last byte of the magic, below the rate in bytes 16 to 19.
  other_magic[3] = 'x';
  std::vector<uint8_t> no_rate(file.begin(), file.begin() + 48);
  std::fill(no_rate.begin() + 16, no_rate.begin() + 20, 0);
  EXPECT_FALSE(ReadVagHeader(other_magic));
  EXPECT_FALSE(ReadVagHeader(no_rate));
  EXPECT_FALSE(ReadVagHeader(std::span<const uint8_t>(file).first(47)));
}

TEST_F(RealSamples, ProgressRisesAndCancelStops) {
  // The copies appended to `big` are cut to whole 16-byte blocks (1000 bytes would become 992), so
  // samples in later copies keep the alignment they have in the first.
  test::BuiltFile built = test::EmbedInFillers(m_vags);
  // Big enough for several progress reports.
  std::vector<uint8_t> big;
  while (big.size() < (20u << 20)) big.insert(big.end(), built.bytes.begin(), built.bytes.begin() + built.bytes.size() / 16 * 16);
  std::vector<uint64_t> reports;
  ScanControl control;
  control.progress = [&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, big.size());
    reports.push_back(done);
  };
  const FileScanResult whole = ScanFileBytes(big, control);
  EXPECT_FALSE(whole.cancelled);
  ASSERT_GE(reports.size(), 4u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  // The last report must equal the total, so a progress display ends at full.
  EXPECT_EQ(reports.back(), big.size());

  std::atomic<bool> cancel{false};
  // The control keeps only a pointer, so the flag has to outlive the scan.
  control.cancel = &cancel;
  // Cancels from within the first progress report, which makes the stop independent of timing. The
  // samples found up to then are fewer than those of the whole scan.
  control.progress = [&](uint64_t, uint64_t) { cancel = true; };
  const FileScanResult part = ScanFileBytes(big, control);
  EXPECT_TRUE(part.cancelled);
  EXPECT_LT(part.samples.size(), whole.samples.size());
}

// Short runs and unterminated runs: the thresholds in file_scan.cpp.
TEST(FileScan, Thresholds) {
  // Makes a 16-byte block from its first two bytes: `head` carries the filter in the high four
  // bits and the shift in the low four, so 0x2C is filter 2 with shift 12, and `flag` carries the
  // loop and end bits.
  const auto block = [](uint8_t head, uint8_t flag) {
    std::vector<uint8_t> b(16, 0x35);
    b[0] = head;
    b[1] = flag;
    return b;
  };
  struct Row {
    const char* name;
    // Does not count the end block: 6 here with `ended` set makes a run of seven, the shortest one
    // listed, while a run without an end needs 64.
    int body_blocks;
    bool ended;
    size_t listed;
  } rows[] = {
      {"seven blocks with the end", 6, true, 1},  {"six blocks with the end", 5, true, 0},
      {"63 blocks, no end", 63, false, 0},         {"64 blocks, no end", 64, false, 1},
  };
  for (const Row& row : rows) {
    // The zeros in front must not be counted into the run, hence the expected offset of 32.
    std::vector<uint8_t> file(32, 0);
    for (int i = 0; i < row.body_blocks; ++i) {
      // The third block carries the loop start bit in every row, including those without an end.
      const auto b = block(0x2C, i == 2 ? 0x06 : 0x02);
      file.insert(file.end(), b.begin(), b.end());
    }
    if (row.ended) {
      const auto b = block(0x0C, 0x03);
      file.insert(file.end(), b.begin(), b.end());
    }
    // The first byte is the same as in a good end block, so it is the flag that stops the run
    // here, before the end of the file does.
    const auto b = block(0x0C, 0x99); // not ADPCM: the run stops
    file.insert(file.end(), b.begin(), b.end());
    const FileScanResult result = ScanFileBytes(file);
    ASSERT_EQ(result.samples.size(), row.listed) << row.name;
    // With nothing listed, samples[0] below would be out of range.
    if (row.listed == 0) continue;
    const FoundSample& s = result.samples[0];
    EXPECT_EQ(s.offset, 32u) << row.name;
    EXPECT_EQ(s.has_end_block, row.ended) << row.name;
    // Loop points count decoded values, 28 to a block: the loop starts after two blocks at 56 and
    // ends after all seven at 196. Without an end block neither point is given, although a loop
    // start flag is present.
    EXPECT_EQ(s.loop_start, row.ended ? std::optional<uint32_t>(2 * 28) : std::nullopt) << row.name;
    EXPECT_EQ(s.loop_end, row.ended ? std::optional<uint32_t>(7 * 28) : std::nullopt) << row.name;
  }
}

// 16 MiB of noise: a million blocks, of which about 1 in 126 passes as
// ADPCM; no run of seven with an end comes of it.
TEST(FileScan, NoiseMakesNoSample) {
  // A fixed seed gives the same noise on each run, so a failure here can be repeated.
  std::mt19937_64 random(16);
  std::vector<uint8_t> noise(16u << 20);
  for (size_t i = 0; i < noise.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(noise.data() + i, &word, 8);
  }
  const FileScanResult result = ScanFileBytes(noise);
  std::printf("16 MiB of noise: %zu false finds\n", result.samples.size());
  EXPECT_TRUE(result.samples.empty());
}

// Gives each test an empty folder of its own, named by process id so that test processes running
// side by side do not collide. TearDown runs after a failed ASSERT too.
class BadInput : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("soundscope_scan_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(BadInput, ClearMessages) {
  std::ofstream(m_dir / "empty.bin").close();
  // Nothing writes to this pipe, so a plain blocking open for reading would hang; the test also
  // shows that Open returns.
  ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
  std::ofstream(m_dir / "locked.bin") << "some bytes";
  // Removing the file later needs write permission on the folder and not on the file, so the
  // cleanup still works.
  fs::permissions(m_dir / "locked.bin", fs::perms::none);
  const struct {
    const char* name;
    fs::path path;
    base::ErrorCode code;
    // Part of the message that must appear; the wording around it is left free. The full path is
    // checked separately for every row.
    const char* says;
  } rows[] = {
      {"empty file", m_dir / "empty.bin", base::ErrorCode::BadFormat, "empty file"},
      {"FIFO", m_dir / "pipe", base::ErrorCode::BadFormat, "expected a regular file, found a pipe (FIFO)"},
      {"directory", m_dir, base::ErrorCode::BadFormat, "expected a regular file, found a folder"},
      {"missing", m_dir / "none.bin", base::ErrorCode::NotFound, "none.bin"},
      {"unreadable", m_dir / "locked.bin", base::ErrorCode::Io, "Permission denied"},
  };
  for (const auto& row : rows) {
    if (std::string(row.name) == "unreadable" && ::geteuid() == 0) continue; // root reads it anyway
    const auto file = SampleFile::Open(row.path.string());
    ASSERT_FALSE(file) << row.name;
    EXPECT_EQ(file.Failure().Code(), row.code) << row.name << ": " << file.Failure().Message();
    EXPECT_NE(file.Failure().Message().find(row.says), std::string::npos)
        << row.name << ": " << file.Failure().Message();
    EXPECT_NE(file.Failure().Message().find(row.path.string()), std::string::npos) << row.name;
  }
  // An empty span can reach the scan directly, without Open refusing the file first, and must give
  // an empty list.
  EXPECT_TRUE(ScanFileBytes({}).samples.empty());
}

} // namespace
} // namespace soundscope
