// Runs the real spuenc binary: statuses, messages and the files it writes.

#include "program_fixture.h"
#include "wav_fixture.h"

#include "base/byte_io.h"
#include "base/file_io.h"
#include "spuenc/app/messages.h"
#include "spuenc/core/adpcm_decoder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using spuenc_test::RunResult;

namespace fs = std::filesystem;
using spuenc_test::MakeWav;
using spuenc_test::WavFields;

// Each test runs the program through Run and judges it from outside, by exit status, printed text
// and the files left in the directory. An exit status keeps only eight bits, so 255 down to 248
// are -1 to -8, and later tests write further ones as 256 - n.
class SpuencProgram : public spuenc_test::ProgramTest {
protected:
  RunResult Run(const std::string& args) { return Spuenc(args); }
};

// The sound is a sine of peak 1000 that moves 0.05 radians per sample. Values depend only on the
// index, so Samples(10) is the start of Samples(100), and a count of 0 leaves the sound empty.
WavFields Samples(int count) {
  WavFields fields;
  for (int i = 0; i < count; ++i) fields.samples.push_back(static_cast<int16_t>(1000 * std::sin(i * 0.05)));
  return fields;
}

constexpr const char* USAGE = "usage : spuenc [option] wave-file\n"
                              "          -L Loop\n"
                              "          -H Vag with header\n";

// The notwav, adpcm, stereo, deep and fact files each start from the same good description and
// have one thing changed, so the status of each row can be traced to a single check.
TEST_F(SpuencProgram, StatusesAndMessages) {
  Write("good.wav", MakeWav(Samples(10)));
  WavFields fields = Samples(10);
  fields.form = "WAVX";
  Write("notwav.wav", MakeWav(fields));
  fields = Samples(10);
  fields.format_tag = 2;
  Write("adpcm.wav", MakeWav(fields));
  fields = Samples(10);
  fields.channels = 2;
  Write("stereo.wav", MakeWav(fields));
  fields = Samples(10);
  fields.bits = 24;
  Write("deep.wav", MakeWav(fields));
  fields = Samples(10);
  // A complete chunk: tag, length 4 with the lowest byte first, four bytes of content. It moves
  // the data chunk 12 bytes on, and since the program expects data directly behind fmt, the file
  // is refused with 249 although its sound is intact.
  fields.between = {'f', 'a', 'c', 't', 4, 0, 0, 0, 1, 0, 0, 0};
  Write("fact.wav", MakeWav(fields));
  // A directory that already has the output name makes creating the file fail after the input has
  // passed its checks.
  fs::create_directories(m_dir / "taken.VAG");
  Write("taken.wav", MakeWav(Samples(10)));
  // A pipe nobody writes to would hold the program for ever.
  ASSERT_EQ(::mkfifo((m_dir / "pipe.wav").c_str(), 0600), 0);

  struct Row {
    const char* args;
    int status;
    const char* output;
  };
  // Options are told by their first letter in either case, so -Loop, -hx and -l are accepted,
  // while -x and a lone dash are errors. Options without a file name give the usage text. --help
  // wins even over an unknown option and a bad input. /dev/zero never ends, so it has to be
  // refused without reading for an end.
  const Row rows[] = {
      {"", 255, USAGE},
      {"-L -H", 255, USAGE},
      {"-x good.wav", 255, "Error in parameter specification\n"},
      {"good.wav -", 255, "Error in parameter specification\n"},
      {"missing.wav", 254, "The file missing.wav was not found!\n"},
      {"notwav.wav", 253, "Not a WAV file!\nuse -C to convert it\n"},
      {"adpcm.wav", 252, "Not a PCM file!\nuse -C to convert it\n"},
      {"stereo.wav", 251, "Only mono data can be used\nuse -C to convert it\n"},
      {"deep.wav", 250, "Only 16bit PCM can be used!\nuse -C to convert it\n"},
      {"fact.wav", 249, "no data chunk \nuse -C to convert it\n"},
      {"taken.wav", 248, "Error creating output file!\n"},
      {"pipe.wav", 253, "Not a WAV file!\nuse -C to convert it\n"},
      {"/dev/zero", 253, "Not a WAV file!\nuse -C to convert it\n"},
      {"good.wav", 0, ""},
      {"-Loop -hx -l good.wav", 0, ""},
      {"--help", 0, spuenc::HELP_TEXT},
      {"-x --help notwav.wav", 0, spuenc::HELP_TEXT},
  };
  for (const Row& row : rows) {
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status) << row.args;
    EXPECT_EQ(result.output, row.output) << row.args;
  }
  // No output file appears for a refused input.
  EXPECT_FALSE(Exists("notwav.VAG"));
  EXPECT_FALSE(Exists("fact.VAG"));
}

// a.wav is never created, so status 0 also shows that the replaced name is not opened: a missing
// input would end with 254.
TEST_F(SpuencProgram, LaterNameReplacesEarlier) {
  Write("b.wav", MakeWav(Samples(10)));
  EXPECT_EQ(Run("a.wav b.wav").status, 0);
  EXPECT_FALSE(Exists("a.VAG"));
  EXPECT_TRUE(Exists("b.VAG"));
}

// A block is 16 bytes for 28 samples, and a partly used last block still takes all 16: 57 samples
// are 28 + 28 + 1, so 48 bytes. The second byte of a block is its flag. Without -L it is 1 on the
// last block and 0 before it. With -L it is 6 on the first, 2 in between and 3 on the last; a
// single block is first and last at once and carries 7, the bits of 6 and 3 together.
TEST_F(SpuencProgram, FileSizesAndFlags) {
  struct Row {
    const char* name;
    int samples;
    int64_t data_size; // -1: as written
    const char* options;
    size_t file_size;
    std::vector<uint8_t> flags;
  };
  const Row rows[] = {
      {"one block", 28, -1, "", 16, {1}},
      {"one block looped", 5, -1, "-L", 16, {7}},
      {"56", 56, -1, "", 32, {0, 1}},
      {"57 looped", 57, -1, "-L", 48, {6, 2, 3}},
      // 101 bytes: the odd byte is ignored, 50 samples in two blocks.
      {"odd size", 51, 101, "", 32, {0, 1}},
      // A chunk claiming more than the file holds: only what is there.
      {"claims too much", 60, 100000, "-H", 64 + 48, {0, 0, 1}},
      {"claims 4 GB, holds one sample", 1, 0xFFFFFFFF, "", 16, {1}},
  };
  for (const Row& row : rows) {
    WavFields fields = Samples(row.samples);
    fields.data_size = row.data_size;
    Write("s.wav", MakeWav(fields));
    ASSERT_EQ(Run(std::string(row.options) + " s.wav").status, 0) << row.name;
    const std::vector<uint8_t> vag = Read("s.VAG");
    ASSERT_EQ(vag.size(), row.file_size) << row.name;
    // With -H the blocks start at 64, after 48 bytes of header and a silent block of 16 that has
    // no entry in the flags column. The comparison is exact, so a row joining -H with another
    // option would need a different test here.
    const size_t first = std::string(row.options) == "-H" ? 64 : 0;
    std::vector<uint8_t> flags;
    for (size_t at = first; at < vag.size(); at += 16) flags.push_back(vag[at + 1]);
    EXPECT_EQ(flags, row.flags) << row.name;
  }
}

TEST_F(SpuencProgram, RefusesASoundItCannotWrite) {
  // No sample to encode, or a rate no player can use: a message and a
  // status of their own, and the VAG file of an earlier run stays as it was.
  constexpr int NO_SAMPLES = 256 - 12, BAD_RATE = 256 - 13;
  const std::string no_samples = spuenc::MSG_NO_SAMPLES;
  auto bad_rate = [](const char* rate) {
    return "The sample rate " + std::string(rate) +
           " Hz cannot be used: the console plays 1 to 176400 Hz!\nuse -C to convert it\n";
  };
  struct Row {
    const char* name;
    int samples;
    int64_t data_size; // -1: as written
    std::vector<uint8_t> trailing;
    uint32_t rate;
    const char* options;
    int status;
    std::string output;
    size_t vag_size; // when written
  };
  // The rate limits are tried from both sides: 1 and 176400 pass, 0 and 176401 do not. The
  // accepted rows have 100 samples, which fill three blocks (84) and start a fourth, so the file
  // has 64 + 64 = 128 bytes.
  const Row rows[] = {
      {"empty", 0, -1, {}, 44100, "", NO_SAMPLES, no_samples, 0},
      {"empty with header", 0, -1, {}, 44100, "-H", NO_SAMPLES, no_samples, 0},
      {"empty, high quality", 0, -1, {}, 44100, "-Q -H", NO_SAMPLES, no_samples, 0},
      {"one byte", 0, 1, {0x12}, 44100, "-H", NO_SAMPLES, no_samples, 0},
      {"claims 4 GB, holds nothing", 0, 0xFFFFFFFF, {}, 44100, "", NO_SAMPLES, no_samples, 0},
      {"claims 4 GB, holds one byte", 0, 0xFFFFFFFF, {0x12}, 44100, "-L", NO_SAMPLES, no_samples, 0},
      {"rate 0", 100, -1, {}, 0, "-H", BAD_RATE, bad_rate("0"), 0},
      {"rate 0 without header", 100, -1, {}, 0, "", BAD_RATE, bad_rate("0"), 0},
      {"rate 4294967295", 100, -1, {}, 0xFFFFFFFF, "-H", BAD_RATE, bad_rate("4294967295"), 0},
      {"rate 176401", 100, -1, {}, 176401, "-H", BAD_RATE, bad_rate("176401"), 0},
      {"rate 0 and no sample: the rate first", 0, -1, {}, 0, "", BAD_RATE, bad_rate("0"), 0},
      {"rate 1", 100, -1, {}, 1, "-H", 0, "", 64 + 4 * 16},
      {"rate 176400", 100, -1, {}, 176400, "-H", 0, "", 64 + 4 * 16},
  };
  const std::vector<uint8_t> old = {1, 2, 3};
  for (const Row& row : rows) {
    WavFields fields = Samples(row.samples);
    fields.data_size = row.data_size;
    fields.trailing = row.trailing;
    fields.sample_rate = row.rate;
    Write("s.wav", MakeWav(fields));
    // Put back before each run, so that a refused row is compared with these three bytes and not
    // with the output of an earlier row.
    Write("s.VAG", old);
    const RunResult result = Run(std::string(row.options) + " s.wav");
    EXPECT_EQ(result.status, row.status) << row.name;
    EXPECT_EQ(result.output, row.output) << row.name;
    if (row.status != 0) {
      EXPECT_EQ(Read("s.VAG"), old) << row.name;
      continue;
    }
    const std::vector<uint8_t> vag = Read("s.VAG");
    ASSERT_EQ(vag.size(), row.vag_size) << row.name;
    // The rate stands at offset 16, highest byte first. This works because both accepted rows use
    // -H; without a header the offset would lie in the sound blocks.
    EXPECT_EQ(base::LoadU32BE(&vag[16]), row.rate) << row.name;
  }
  // Only s.wav and s.VAG may remain, so a temporary file left behind by one of the runs is caught
  // here.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// 3585 is 128 * 28 + 1, so the last block carries a single sample and the sizes show whether it is
// kept. The fmt chunk of 18 bytes also moves the data chunk from offset 36 to 38.
TEST_F(SpuencProgram, HeaderFields) {
  WavFields fields = Samples(3585);
  fields.sample_rate = 7; // any rate the console can play is copied as it is
  fields.fmt_size = 18;
  Write("my_voice01.wav", MakeWav(fields));
  ASSERT_EQ(Run("-H my_voice01.wav").status, 0);
  const std::vector<uint8_t> vag = Read("my_voice01.VAG");
  // 3585 samples: two chunks (3584 + 1), 129 blocks.
  ASSERT_EQ(vag.size(), 64u + 129 * 16);
  EXPECT_EQ(std::string(vag.begin(), vag.begin() + 4), "VAGp");
  EXPECT_EQ(base::LoadU32BE(&vag[4]), 0x20u);
  // The silent block is counted too: 16 + 2064 = 2080, which with the 48 header bytes makes the
  // 2128 of the file.
  EXPECT_EQ(base::LoadU32BE(&vag[12]), 16u + 129 * 16); // every byte after the header
  EXPECT_EQ(base::LoadU32BE(&vag[16]), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vag[32])), "voice01");
  // The seven characters of the name fill 32 to 38, so this covers the rest of the name field up
  // to 47 and the whole silent block from 48 to 63.
  for (int i = 39; i < 64; ++i) EXPECT_EQ(vag[i], 0) << i;
  EXPECT_EQ(vag[64 + 128 * 16 + 1], 1); // the end flag on the last block
}

TEST_F(SpuencProgram, ChunkBordersDoNotChangeTheResult) {
  // The same first 3584 samples encode to the same blocks whether the
  // sound ends there or goes on into a second chunk.
  WavFields fields = Samples(3584 * 2 + 5);
  Write("long.wav", MakeWav(fields));
  // Cutting down the same description keeps the remaining samples identical. The extra 28 samples
  // form block 128, so blocks 0 to 127 are not the last ones in either file.
  fields.samples.resize(3584 + 28);
  Write("short.wav", MakeWav(fields));
  ASSERT_EQ(Run("long.wav").status, 0);
  ASSERT_EQ(Run("short.wav").status, 0);
  const auto long_vag = Read("long.VAG");
  const auto short_vag = Read("short.VAG");
  ASSERT_EQ(short_vag.size(), 129u * 16);
  for (size_t block = 0; block < 128; ++block) {
    EXPECT_TRUE(std::equal(short_vag.begin() + block * 16 + 2, short_vag.begin() + block * 16 + 16,
                           long_vag.begin() + block * 16 + 2))
        << "block " << block;
  }
}

TEST_F(SpuencProgram, FailedRunKeepsTheOldOutput) {
  const std::vector<uint8_t> old = {1, 2, 3};
  Write("x.VAG", old);
  fs::create_directories(m_dir / "x.wav"); // opens, but is no WAV file
  EXPECT_EQ(Run("x.wav").status, 253);
  EXPECT_EQ(Read("x.VAG"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

TEST_F(SpuencProgram, RefusesToWriteOverItsInput) {
  // A WAV file named x.VAG would be its own output; so would one whose
  // output name is a link to it.
  const std::vector<uint8_t> wav = MakeWav(Samples(100));
  Write("x.VAG", wav);
  Write("y.wav", wav);
  // The relative target is resolved from the link's own directory, so y.VAG leads to y.wav. The
  // two names differ, so comparing the path text alone would not show that they are one file.
  fs::create_symlink("y.wav", m_dir / "y.VAG");
  struct Row {
    const char* args;
    const char* output;
  } rows[] = {
      {"x.VAG", "The output file x.VAG is the input file!\n"},
      {"./x.VAG", "The output file ./x.VAG is the input file!\n"},
      {"-H y.wav", "The output file y.VAG is the input file!\n"},
  };
  for (const Row& row : rows) {
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, 256 - 11) << row.args;
    EXPECT_EQ(result.output, row.output) << row.args;
  }
  EXPECT_EQ(Read("x.VAG"), wav);
  EXPECT_EQ(Read("y.wav"), wav);
  // Renaming a finished file over y.VAG would leave y.wav intact but replace the link, which the
  // two reads above would not notice.
  EXPECT_TRUE(fs::is_symlink(m_dir / "y.VAG"));
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);
}

TEST_F(SpuencProgram, FfmpegDecodesTheOutput) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_EQ(std::system(("'" MAKEWAV_BINARY "' '" + (m_dir / "sweep.wav").string() + "' 44100 3").c_str()),
            0);
  ASSERT_EQ(Run("-H sweep.wav").status, 0);
  const std::string decode =
      "cd '" + m_dir.string() +
      "' && ffmpeg -v error -y -i sweep.VAG -f s16le -ac 1 decoded.raw > /dev/null 2>&1";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  const auto wav = Read("sweep.wav");
  const auto raw = Read("decoded.raw");
  // The header makewav writes is 44 bytes long, and each sample after it takes two. Three seconds
  // at 44100 Hz give 132300 samples.
  const size_t count = (wav.size() - 44) / 2;
  auto input = [&](size_t i) { return double(int16_t(base::LoadU16LE(&wav[44 + 2 * i]))); };
  auto output = [&](size_t i) { return double(int16_t(base::LoadU16LE(&raw[2 * i]))); };
  // The silent block may or may not be part of what the decoder returns.
  double best_snr = -100;
  // Compares the decoded sound as it stands and shifted by 28 samples, the length of the silent
  // block, and keeps the better match. A shift for which the output is too short is skipped, which
  // keeps output(i + lead) in range; if both are skipped, -100 remains and the test fails.
  for (size_t lead : {size_t{0}, size_t{28}}) {
    if (raw.size() / 2 < count + lead) continue;
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
      signal += input(i) * input(i);
      noise += (input(i) - output(i + lead)) * (input(i) - output(i + lead));
    }
    best_snr = std::max(best_snr, 10 * std::log10(signal / noise));
  }
  std::printf("SNR of the sine sweep through ffmpeg: %.1f dB\n", best_snr);
  EXPECT_GT(best_snr, 20.0);
}

TEST_F(SpuencProgram, QualityKeepsLayoutFlagsAndName) {
  // -Q changes the blocks' contents only: sizes, header, flags and the
  // output name are those of the default mode, with every other option.
  struct Row {
    int samples;
    const char* options;
  };
  const Row rows[] = {{5, "-L"}, {57, ""}, {57, "-L -H"}, {3585, "-H"}, {3585, "-l"}};
  for (const Row& row : rows) {
    const std::string name = std::to_string(row.samples) + " " + row.options;
    Write("my_voice01.wav", MakeWav(Samples(row.samples)));
    ASSERT_EQ(Run(std::string(row.options) + " my_voice01.wav").status, 0) << name;
    const std::vector<uint8_t> classic = Read("my_voice01.VAG");
    // Without the removal, a -Q run that wrote nothing would be compared with the default output
    // and pass.
    ASSERT_TRUE(fs::remove(m_dir / "my_voice01.VAG"));
    ASSERT_EQ(Run(std::string(row.options) + " my_voice01.wav -Q").status, 0) << name;
    const std::vector<uint8_t> quality = Read("my_voice01.VAG");
    ASSERT_EQ(quality.size(), classic.size()) << name;
    const size_t first = std::string(row.options).find('H') != std::string::npos ? 64 : 0;
    EXPECT_TRUE(std::equal(classic.begin(), classic.begin() + first, quality.begin())) << name;
    for (size_t at = first; at < quality.size(); at += 16) {
      // The number in the message counts from the start of the file, so after a header the first
      // sound block is reported as 4.
      EXPECT_EQ(quality[at + 1], classic[at + 1]) << name << " flag of block " << at / 16;
    }
    const auto decoded = spuenc::DecodeBlocks(std::span(quality).subspan(first));
    EXPECT_TRUE(decoded.Ok()) << name;
  }
  // The letter may be small, and stands anywhere among the arguments.
  Write("q.wav", MakeWav(Samples(100)));
  EXPECT_EQ(Run("-q q.wav").status, 0);
  EXPECT_EQ(Run("-Quality -H q.wav").status, 0);
  // This is the output of the second run, which replaced the first: the 64 bytes before the four
  // blocks show that -H still counts after -Quality.
  EXPECT_EQ(Read("q.VAG").size(), 64u + 4 * 16);
}

TEST_F(SpuencProgram, FfmpegDecodesQualityOutput) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_EQ(std::system(("'" MAKEWAV_BINARY "' '" + (m_dir / "sweep.wav").string() + "' 22050 2").c_str()),
            0);
  ASSERT_EQ(Run("-Q -H sweep.wav").status, 0);
  const std::string decode =
      "cd '" + m_dir.string() +
      "' && ffmpeg -v error -y -i sweep.VAG -f s16le -ac 1 decoded.raw > /dev/null 2>&1";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  const auto wav = Read("sweep.wav");
  const auto raw = Read("decoded.raw");
  const auto vag = Read("sweep.VAG");
  const size_t count = (wav.size() - 44) / 2;
  auto input = [&](size_t i) { return double(int16_t(base::LoadU16LE(&wav[44 + 2 * i]))); };
  // Takes a decoder's result as a function from index to sample. Samples it did not deliver count
  // as 0, so a short output lowers the ratio instead of being read out of range.
  auto snr = [&](auto output, size_t available) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
      const double y = i < available ? output(i) : 0.0;
      signal += input(i) * input(i);
      noise += (input(i) - y) * (input(i) - y);
    }
    return 10 * std::log10(signal / noise);
  };
  // Leaving out the header and the silent block lines up sample i of the result with sample i of
  // the input, so no shift has to be tried.
  const auto console = spuenc::DecodeBlocks(std::span(vag).subspan(64));
  ASSERT_TRUE(console.Ok());
  const double console_snr = snr([&](size_t i) { return double((*console)[i]); }, console->size());
  // ffmpeg plays the silent block first; its rounding differs a little.
  double ffmpeg_snr = -100;
  for (size_t lead : {size_t{0}, size_t{28}}) {
    // The sizes are unsigned, so without this check the subtraction below would wrap to a huge
    // count, for example with 10 samples and a lead of 28.
    if (raw.size() / 2 < lead) continue;
    const auto output = [&](size_t i) { return double(int16_t(base::LoadU16LE(&raw[2 * (i + lead)]))); };
    ffmpeg_snr = std::max(ffmpeg_snr, snr(output, raw.size() / 2 - lead));
  }
  std::printf("SNR of the -Q sine sweep: %.2f dB through the console's decoder, %.2f dB through ffmpeg\n",
              console_snr, ffmpeg_snr);
  // At 30 dB the error has a thousandth of the signal's energy, a tenth of what the default mode's
  // test allows. The second limit fails a file that only one of the two decoders reads well.
  EXPECT_GT(console_snr, 30.0);
  EXPECT_NEAR(ffmpeg_snr, console_snr, 1.0);
}

} // namespace
