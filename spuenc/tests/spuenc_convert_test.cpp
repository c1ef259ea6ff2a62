// Runs the real spuenc binary on the switches beyond the plain WAV file:
// -o, -C with -r, loops from the file or -p, and -S with -I.

#include "program_fixture.h"
#include "wav_fixture.h"

#include "base/byte_io.h"
#include "base/file_io.h"
#include "spuenc/core/adpcm_decoder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <sys/wait.h>

namespace {

using spuenc_test::RunResult;

namespace fs = std::filesystem;
using spuenc_test::MakeWav;
using spuenc_test::Put32;
using spuenc_test::WavFields;

constexpr size_t BLOCK = adpcm::BLOCK_BYTES;
constexpr int SAMPLES = adpcm::SAMPLES_PER_BLOCK;

class SpuencConvert : public spuenc_test::ProgramTest {
protected:
  RunResult Run(const std::string& command_line) { return Shell(command_line); }
  // Makes a file with sox (without dither); the test cannot go on without it.
  void Sox(const std::string& args) { ASSERT_EQ(Run("sox -D " + args).status, 0) << args; }
};

std::vector<int16_t> Decode(std::span<const uint8_t> blocks) {
  auto decoded = spuenc::DecodeBlocks(blocks.first(blocks.size() / BLOCK * BLOCK));
  return decoded ? *decoded : std::vector<int16_t>{};
}

// Signal-to-noise ratio of `got` against `want` over their common length.
double Snr(std::span<const int16_t> want, std::span<const int16_t> got) {
  double signal = 0.0, noise = 0.0;
  const size_t n = std::min(want.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

std::vector<int16_t> Sine(int count, double period, double amplitude) {
  std::vector<int16_t> out;
  for (int i = 0; i < count; ++i)
    out.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period))));
  return out;
}

// A WAV sampler chunk with one forward loop whose last sample is `last`.
std::vector<uint8_t> SamplerChunk(uint32_t start, uint32_t last) {
  std::vector<uint8_t> chunk = {'s', 'm', 'p', 'l'};
  Put32(chunk, 36 + 24);
  for (uint32_t field : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u}) Put32(chunk, field);
  for (uint32_t field : {0u, 0u, start, last, 0u, 0u}) Put32(chunk, field);
  return chunk;
}

TEST_F(SpuencConvert, OutputIsNamed) {
  WavFields fields;
  fields.samples = Sine(1000, 100, 8000);
  Write("in.wav", MakeWav(fields));
  fs::create_directories(m_dir / "sounds");
  struct Row {
    const char* args;
    const char* output; // where the VAG file goes
  };
  const Row rows[] = {
      {"-o sounds/jump01.vag in.wav", "sounds/jump01.vag"},
      {"in.wav -H -o sounds/jump02.vag", "sounds/jump02.vag"},
      {"-C -H -o sounds/jump03.vag in.wav", "sounds/jump03.vag"},
      {"-Q -o jump04 in.wav", "jump04"},
  };
  const std::vector<uint8_t> beside = (Spuenc("in.wav"), Read("in.VAG"));
  ASSERT_FALSE(beside.empty());
  fs::remove(m_dir / "in.VAG");
  for (const Row& row : rows) {
    EXPECT_EQ(Spuenc(row.args).status, 0) << row.args;
    const std::vector<uint8_t> written = Read(row.output);
    EXPECT_FALSE(written.empty()) << row.args;
    EXPECT_FALSE(Exists("in.VAG")) << row.args;
    if (written.size() == beside.size() + 64) {
      // The header's name comes from the named output.
      const std::string name(reinterpret_cast<const char*>(written.data()) + 32, 6);
      EXPECT_EQ(name.substr(0, 4), "jump") << row.args;
      EXPECT_TRUE(std::equal(beside.begin(), beside.end(), written.begin() + 64)) << row.args;
    } else {
      EXPECT_EQ(written.size(), beside.size()) << row.args;
    }
  }
  // -o naming the input itself is refused, with or without -C.
  for (const char* args : {"-o in.wav in.wav", "-C -o ./in.wav in.wav"}) {
    const RunResult result = Spuenc(args);
    EXPECT_EQ(result.status, 256 - 11) << args;
    EXPECT_NE(result.output.find("is the input file"), std::string::npos) << args;
    EXPECT_EQ(Read("in.wav"), MakeWav(fields)) << args;
  }
}

// The real VAG files, decoded and handed back as WAV files with a LIST
// chunk (which only -C reads), come out close to what they were.
TEST_F(SpuencConvert, RealSoundsSurviveAReencoding) {
  const fs::path folder = fs::path(SUITE_SHARED_DATA) / "sound";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".vag") continue;
    auto bytes = base::ReadWholeFile(entry.path().string(), 1 << 24);
    ASSERT_TRUE(bytes) << entry.path();
    if (std::string(bytes->begin(), bytes->begin() + 4) != "VAGp") continue; // mono files only
    ++files;
    const uint32_t rate = base::LoadU32BE(bytes->data() + 16);
    const std::vector<int16_t> original = Decode(std::span(*bytes).subspan(48));
    WavFields fields;
    fields.sample_rate = rate;
    fields.samples = original;
    fields.between = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    Write("real.wav", MakeWav(fields));
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(Spuenc("-C -H real.wav").status, 0) << name;
    const std::vector<uint8_t> vag = Read("real.VAG");
    ASSERT_GT(vag.size(), 64u) << name;
    EXPECT_EQ(base::LoadU32BE(vag.data() + 16), rate) << name;
    const std::vector<int16_t> again = Decode(std::span(vag).subspan(64));
    ASSERT_GE(again.size(), original.size()) << name;
    const double snr = Snr(original, again);
    std::printf("%s: %.1f dB\n", name.c_str(), snr);
    EXPECT_GT(snr, 20.0) << name;
  }
  EXPECT_GE(files, 5);
}

TEST_F(SpuencConvert, WavAndFlacOfOneSoundGiveOneVag) {
  // Stereo, 24-bit, 48 kHz: two tones, one per channel.
  Sox("-n -r 48000 -c 2 -b 24 tones.wav synth 0.5 sine 440 sine 1250 gain -3");
  Sox("tones.wav tones.flac");
  struct Row {
    const char* options;
    uint32_t rate;
  };
  const Row rows[] = {
      {"-C -H", 44100}, {"-C -H -r 22050", 22050}, {"-C -H -Q -r 32000", 32000}, {"-S", 44100}};
  fs::create_directories(m_dir / "wav");
  fs::create_directories(m_dir / "flac");
  for (const Row& row : rows) {
    // The same output name, so that the header's name field is the same.
    ASSERT_EQ(Spuenc(std::string(row.options) + " tones.wav -o wav/tones.vag").status, 0) << row.options;
    ASSERT_EQ(Spuenc(std::string(row.options) + " -o flac/tones.vag tones.flac").status, 0) << row.options;
    const std::vector<uint8_t> from_wav = Read("wav/tones.vag");
    EXPECT_EQ(from_wav, Read("flac/tones.vag")) << row.options;
    ASSERT_GT(from_wav.size(), 64u) << row.options;
    EXPECT_EQ(base::LoadU32BE(from_wav.data() + 16), row.rate) << row.options;
  }
}

TEST_F(SpuencConvert, LoopRepeatsSeamlessly) {
  // A 441 Hz tone at 44100 Hz: 100 samples a period. The loop runs 28
  // periods from a start off the block grid, so its end falls where the
  // tone is where the loop starts.
  const int start = 1005, end = start + 2800;
  WavFields fields;
  fields.samples = Sine(10000, 100, 12000);
  const std::vector<int16_t>& input = fields.samples;
  Write("tone.wav", MakeWav(fields));
  fields.trailing = SamplerChunk(start, end - 1);
  Write("sampler.wav", MakeWav(fields));

  ASSERT_EQ(Spuenc("-p 1005:3805 tone.wav -o p.vag").status, 0);
  ASSERT_EQ(Spuenc("-C sampler.wav -o smpl.vag").status, 0);
  const std::vector<uint8_t> blocks = Read("p.vag");
  EXPECT_EQ(Read("smpl.vag"), blocks) << "the sampler chunk's loop is the one -p gives";

  const int padding = SAMPLES - start % SAMPLES;
  const int start_block = (start + padding) / SAMPLES;
  const int block_count = (end + padding + SAMPLES - 1) / SAMPLES;
  ASSERT_EQ(blocks.size(), size_t(block_count) * BLOCK);
  for (int b = 0; b < block_count; ++b) {
    const uint8_t want = b == start_block ? 6 : b == block_count - 1 ? 3 : 2;
    EXPECT_EQ(blocks[b * BLOCK + 1], want) << "block " << b;
  }
  const std::vector<int16_t> decoded = Decode(blocks);
  int error = 0;
  for (int i = 0; i < padding; ++i) EXPECT_EQ(decoded[i], 0) << "padding " << i;
  for (int i = 0; i < end; ++i) error = std::max(error, std::abs(decoded[i + padding] - input[i]));
  EXPECT_LE(std::abs(decoded[start + padding] - input[end]), error);

  // Played as the console plays it: after the last block, the loop start
  // block again with the history the last block left. What comes out is
  // the tone as it goes on after the loop end.
  spuenc::DecoderHistory history{};
  std::array<int16_t, SAMPLES> out{};
  for (int b = 0; b < block_count; ++b)
    ASSERT_TRUE(spuenc::DecodeBlock(std::span(blocks).subspan(b * BLOCK).first<BLOCK>(), history, out));
  for (int b = start_block; b < start_block + 3; ++b) {
    ASSERT_TRUE(spuenc::DecodeBlock(std::span(blocks).subspan(b * BLOCK).first<BLOCK>(), history, out));
    for (int j = 0; j < SAMPLES; ++j) {
      const int position = end + (b - start_block) * SAMPLES + j;
      EXPECT_LE(std::abs(out[j] - input[position]), 2 * error) << "sample " << position;
    }
  }
}

TEST_F(SpuencConvert, StereoStreamLayout) {
  // The left channel holds a tone, the right one silence.
  Sox("-n -r 22050 -c 2 -b 16 lr.wav synth 1 sine 440 gain -6 remix 1 0");
  ASSERT_EQ(Spuenc("-S -I 2048 lr.wav").status, 0);
  const std::vector<uint8_t> file = Read("lr.VAG");
  ASSERT_GT(file.size(), 2048u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VAGi");
  EXPECT_EQ(base::LoadU32BE(file.data() + 4), 0x20u);
  EXPECT_EQ(base::LoadU32LE(file.data() + 8), 2048u);
  const uint32_t channel_bytes = base::LoadU32BE(file.data() + 12);
  EXPECT_EQ(channel_bytes, (22050 + SAMPLES - 1) / SAMPLES * BLOCK);
  EXPECT_EQ(base::LoadU32BE(file.data() + 16), 22050u);
  EXPECT_EQ(file[30] | (file[31] << 8), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 32), "lr");
  const size_t chunks = (channel_bytes + 2047) / 2048;
  ASSERT_EQ(file.size(), 2048 + chunks * 2 * 2048);

  std::vector<uint8_t> channel[2];
  for (size_t k = 0; k < chunks; ++k) {
    for (int c = 0; c < 2; ++c) {
      const uint8_t* chunk = file.data() + 2048 + (k * 2 + c) * 2048;
      const size_t length = std::min<size_t>(2048, channel_bytes - k * 2048);
      for (size_t b = 0; b < 2048; b += BLOCK) {
        const uint8_t want = b + BLOCK == length ? 3 : 0;
        EXPECT_EQ(chunk[b + 1], want) << "chunk " << k << " channel " << c << " block " << b / BLOCK;
      }
      channel[c].insert(channel[c].end(), chunk, chunk + length);
    }
  }
  // Each channel decodes on its own to its own sound.
  WavFields mono;
  mono.sample_rate = 22050;
  mono.samples = Sine(22050, 22050.0 / 440, 16384);
  EXPECT_GT(Snr(mono.samples, Decode(channel[0])), 30.0);
  for (int16_t s : Decode(channel[1])) ASSERT_EQ(s, 0);
}

// What a stream player relies on in a VAGi file: the interleave and the
// channel count in the header, whole chunks from offset 2048, and in each
// chunk the end and repeat flags on its last block, or, in the sound's
// last chunk, on its last sound block with only zeros after it.
struct StreamShape {
  uint32_t interleave = 0;
  int channels = 0;
  size_t chunks = 0;
  bool flags_as_streamed = true;
};

StreamShape ShapeOf(const std::vector<uint8_t>& file) {
  StreamShape shape;
  if (file.size() < 2048 || std::string(file.begin(), file.begin() + 4) != "VAGi") return shape;
  shape.interleave = base::LoadU32LE(file.data() + 8);
  shape.channels = file[30] | (file[31] << 8);
  const size_t stride = size_t(shape.interleave) * shape.channels;
  if (stride == 0 || (file.size() - 2048) % stride != 0) return shape;
  shape.chunks = (file.size() - 2048) / stride * shape.channels;
  for (size_t k = 0; k < shape.chunks; ++k) {
    const uint8_t* chunk = file.data() + 2048 + k * shape.interleave;
    size_t end = shape.interleave; // one past the chunk's last block that holds anything
    while (end > 0 && std::all_of(chunk + end - BLOCK, chunk + end, [](uint8_t b) { return b == 0; }))
      end -= BLOCK;
    for (size_t b = 0; b < end; b += BLOCK) {
      const uint8_t want = b + BLOCK == end ? 3 : 0;
      if (chunk[b + 1] != want) shape.flags_as_streamed = false;
    }
  }
  return shape;
}

TEST_F(SpuencConvert, StereoStreamHasTheRealStreamsShape) {
  auto real =
      base::ReadWholeFile((fs::path(SUITE_SHARED_DATA) / "sound" / "spustream-stream.vag").string(), 1 << 24);
  ASSERT_TRUE(real);
  const StreamShape want = ShapeOf(*real);
  ASSERT_EQ(want.interleave, 4096u);
  ASSERT_EQ(want.channels, 2);
  ASSERT_TRUE(want.flags_as_streamed);

  Sox("-n -r 44100 -c 2 -b 16 two.wav synth 2.3 sine 300 sine 500 gain -6");
  ASSERT_EQ(Spuenc("-S two.wav").status, 0);
  const StreamShape got = ShapeOf(Read("two.VAG"));
  EXPECT_EQ(got.interleave, want.interleave);
  EXPECT_EQ(got.channels, want.channels);
  const size_t channel_bytes = (101430 + SAMPLES - 1) / SAMPLES * BLOCK; // 2.3 s at 44100 Hz
  EXPECT_EQ(got.chunks, 2 * ((channel_bytes + 4095) / 4096)) << "whole chunks from 2048";
  EXPECT_TRUE(got.flags_as_streamed);
}

TEST_F(SpuencConvert, BadInputWritesNothing) {
  Write("text.wav", std::vector<uint8_t>{'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'});
  WavFields fields;
  fields.samples = Sine(1000, 100, 8000);
  Write("good.wav", MakeWav(fields));
  fields.channels = 0;
  Write("nochannel.wav", MakeWav(fields));
  fields.channels = 1;
  fields.samples.clear();
  Write("empty.wav", MakeWav(fields));
  struct Row {
    const char* args;
    int status;
    const char* output;
  };
  const Row rows[] = {
      {"-C text.wav", 256 - 14, "The file text.wav cannot be read as sound: "},
      {"-C nochannel.wav", 256 - 14, "The file nochannel.wav cannot be read as sound: "},
      {"-C empty.wav", 256 - 12, "The sound holds no sample: nothing to encode!\n"},
      {"-p 1000 good.wav", 256 - 15, "The loop 1000:1000 does not lie within the sound's 1000 samples!\n"},
      {"-p 10:1001 good.wav", 256 - 15, "The loop 10:1001 does not lie within the sound's 1000 samples!\n"},
      {"-p 10:5 good.wav", 256 - 15, "The loop 10:5 does not lie within the sound's 1000 samples!\n"},
      {"-C -r 0 good.wav", 256 - 13,
       "The sample rate 0 Hz cannot be used: the console plays 1 to 176400 Hz!\n"},
      {"-r 1000000 good.wav", 256 - 13,
       "The sample rate 1000000 Hz cannot be used: the console plays 1 to 176400 Hz!\n"},
      {"-S -I 100 good.wav", 256 - 16,
       "The interleave 100 cannot be used: give a multiple of 16 from 16 to 1048576 bytes!\n"},
      {"-S -p 10 good.wav", 255, "A stream (-S) cannot loop: leave out -p!\n"},
      {"-C -r fast good.wav", 255, "Error in parameter specification\n"},
      {"good.wav -o", 255, "Error in parameter specification\n"},
      {"-C missing.wav", 256 - 2, "The file missing.wav was not found!\n"},
  };
  for (const Row& row : rows) {
    const RunResult result = Spuenc(row.args);
    EXPECT_EQ(result.status, row.status) << row.args;
    EXPECT_EQ(result.output.substr(0, std::string(row.output).size()), row.output) << row.args;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << row.args << ": one line";
    for (const char* name : {"text.VAG", "nochannel.VAG", "empty.VAG", "good.VAG", "missing.VAG"})
      EXPECT_FALSE(Exists(name)) << row.args << " wrote " << name;
  }
}

} // namespace
