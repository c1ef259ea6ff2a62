#include "soundscope/core/sound_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/byte_io.h"
#include "soundscope/core/sample_file.h"
#include "soundscope/tests/sample_fixtures.h"

namespace soundscope {
namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bank fixture: the seven short reference samples as they are in their
// files (silent block, sample, closing pad), the second one given a loop
// from its block 10 (loop start and repeat) to its end block (end and
// repeat).
class Bank : public ::testing::Test {
protected:
  static constexpr uint32_t LOOP_BLOCK = 10;

  void SetUp() override {
    for (const test::RealVag& vag : test::LoadRealVags())
      if (vag.file.rfind("nolibgs-", 0) == 0) m_samples.push_back(vag.body);
    if (m_samples.size() < 2) GTEST_SKIP() << "no ../shared/data/sound";
    std::vector<uint8_t>& looped = m_samples[1];
    for (size_t b = LOOP_BLOCK + 1; b < looped.size() / 16; ++b) looped[16 * b + 1] |= 0x02;
    looped[16 * LOOP_BLOCK + 1] = 0x06;
    for (size_t b = 0; b < looped.size() / 16; ++b)
      if (looped[16 * b + 1] & 1) {
        m_loop_end_block = static_cast<uint32_t>(b + 1);
        break;
      }
    m_bank = test::BuildBank(m_samples);
    m_header = 0x820 + 2 * 512 + 512;
    m_dir = fs::temp_directory_path() / ("soundscope_bank_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // What the bank must list, whichever file holds its body.
  void ExpectSamples(const std::vector<FoundSample>& listed, uint64_t body_offset) {
    ASSERT_EQ(listed.size(), m_samples.size() + 1);
    uint64_t offset = body_offset;
    for (size_t i = 0; i < m_samples.size(); ++i) {
      const FoundSample& s = listed[i];
      const std::string row = "tone " + std::to_string(i);
      EXPECT_EQ(s.origin, SampleOrigin::Bank) << row;
      EXPECT_EQ(s.program, 0) << row;
      EXPECT_EQ(s.tone, static_cast<int>(i)) << row;
      EXPECT_EQ(s.bank_sample, static_cast<int>(i + 1)) << row;
      EXPECT_EQ(s.offset, offset) << row;
      EXPECT_EQ(s.Bytes(), m_samples[i].size()) << row;
      EXPECT_EQ(s.rate, 44100u) << row;
      EXPECT_EQ(OriginText(s), "bank program 0 tone " + std::to_string(i)) << row;
      if (i == 1) {
        EXPECT_EQ(s.loop_start, LOOP_BLOCK * 28) << row;
        EXPECT_EQ(s.loop_end, m_loop_end_block * 28) << row;
      } else {
        EXPECT_FALSE(s.loop_start) << row;
      }
      offset += m_samples[i].size();
    }
    const FoundSample& again = listed.back();
    EXPECT_EQ(OriginText(again), "bank program 5 tone 0");
    EXPECT_EQ(again.offset, body_offset);
    EXPECT_EQ(again.rate, 22050u); // centre note 72: it sounds an octave up at 44100 Hz
  }

  std::vector<std::vector<uint8_t>> m_samples;
  std::vector<uint8_t> m_bank;
  size_t m_header = 0;
  uint32_t m_loop_end_block = 0;
  fs::path m_dir;
};

TEST_F(Bank, VabListsSamplesByProgramAndTone) {
  const auto bank = ParseBankHeader(m_bank);
  ASSERT_TRUE(bank) << bank.Failure().Message();
  EXPECT_EQ(bank->header_bytes, m_header);
  WriteAll(m_dir / "music.vab", m_bank);
  const auto file = SampleFile::Open((m_dir / "music.vab").string());
  ASSERT_TRUE(file) << file.Failure().Message();
  EXPECT_EQ(file->GetKind(), SampleFile::Kind::Bank);
  const FileScanResult listed = file->Scan();
  ExpectSamples(listed.samples, m_header);
  // A bank sample's blocks are its bytes in the body.
  const auto blocks = file->Blocks(listed.samples[3]);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(*blocks, m_samples[3]);
}

TEST_F(Bank, HeaderWithBodyBeside) {
  WriteAll(m_dir / "music.vh", std::span<const uint8_t>(m_bank).first(m_header));
  WriteAll(m_dir / "music.vb", std::span<const uint8_t>(m_bank).subspan(m_header));
  const auto file = SampleFile::Open((m_dir / "music.vh").string());
  ASSERT_TRUE(file) << file.Failure().Message();
  const FileScanResult listed = file->Scan();
  ExpectSamples(listed.samples, 0);
  const auto blocks = file->Blocks(listed.samples[6]);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(*blocks, m_samples[6]);
}

TEST(BankRate, CentreAndFine) {
  const struct {
    uint8_t centre, fine;
    uint32_t rate;
  } rows[] = {{60, 0, 44100}, {72, 0, 22050}, {48, 0, 88200}, {84, 0, 11025}, {59, 0, 46722}, {60, 64, 42845}};
  for (const auto& row : rows)
    EXPECT_EQ(BankToneRate(row.centre, row.fine), row.rate) << int(row.centre) << "/" << int(row.fine);
}

// A bank that is cut short or points outside its body: a message that
// says so, and no samples.
TEST_F(Bank, BrokenBanks) {
  std::vector<uint8_t> past_body = m_bank;
  base::StoreU16LE(past_body.data() + m_header - 512 + 2 * 7, 0xFFFF); // sample 7 grows to 512 KiB
  std::vector<uint8_t> bad_tone = m_bank;
  base::StoreU16LE(bad_tone.data() + 0x820 + 3 * 32 + 0x1E, 9); // only 7 samples
  std::vector<uint8_t> many_programs = m_bank;
  base::StoreU16LE(many_programs.data() + 0x12, 129);
  std::vector<uint8_t> too_many_tones = m_bank;
  too_many_tones[0x20] = 17;
  const std::span<const uint8_t> bank(m_bank);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    base::ErrorCode code;
    const char* says;
  } rows[] = {
      {"magic only", {'p', 'B', 'A', 'V'}, base::ErrorCode::Truncated, "expected a header of at least 2080 bytes, found 4"},
      {"cut in the tones", {bank.begin(), bank.begin() + 0x900}, base::ErrorCode::Truncated,
       "expected a header of 3616 bytes for 2 programs, found 2304"},
      {"cut in the body", {bank.begin(), bank.end() - 16}, base::ErrorCode::Truncated,
       "sample 7 ends at byte"},
      {"size past the body", past_body, base::ErrorCode::Truncated, "past its end"},
      {"tone names no sample", bad_tone, base::ErrorCode::BadFormat, "program 0 tone 3: expected a sample 1-7, found 9"},
      {"129 programs", many_programs, base::ErrorCode::BadFormat, "expected at most 128 programs, found 129"},
      {"17 tones", too_many_tones, base::ErrorCode::BadFormat, "program 0: expected at most 16 tones, found 17"},
  };
  for (const auto& row : rows) {
    const fs::path path = m_dir / "broken.vab";
    WriteAll(path, row.bytes);
    const auto file = SampleFile::Open(path.string());
    ASSERT_FALSE(file) << row.name;
    EXPECT_EQ(file.Failure().Code(), row.code) << row.name << ": " << file.Failure().Message();
    EXPECT_NE(file.Failure().Message().find(row.says), std::string::npos)
        << row.name << ": " << file.Failure().Message();
  }
  // A header whose body file is missing.
  WriteAll(m_dir / "alone.vh", bank.first(m_header));
  const auto alone = SampleFile::Open((m_dir / "alone.vh").string());
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.Failure().Code(), base::ErrorCode::NotFound) << alone.Failure().Message();
  EXPECT_NE(alone.Failure().Message().find("alone.vb"), std::string::npos) << alone.Failure().Message();
}

} // namespace
} // namespace soundscope
