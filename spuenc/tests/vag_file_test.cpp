#include "spuenc/core/vag_file.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(VagFile, OutputPathAndName) {
  struct Row {
    const char* input;
    const char* output;
    const char* name;
  };
  constexpr Row rows[] = {
      {"voice.wav", "voice.VAG", "voice"},
      {"voice.wave", "voice.VAG", "voice"},
      {"/snd/my_voice01.wav", "/snd/my_voice01.VAG", "voice01"},
      {"C:\\snd\\my_voice01.wav", "C:\\snd\\my_voice01.VAG", "voice01"},
      // A '.' in a folder name is not an extension.
      {"./song", "./song.VAG", "song"},
      {"../music.d/song", "../music.d/song.VAG", "song"},
      {"../music.d/song.wav", "../music.d/song.VAG", "song"},
      {"song", "song.VAG", "song"},
      {"a.b.wav", "a.b.VAG", "b"},
      {"song.", "song.VAG", "song"},
      // A leading '.' marks a hidden file, not an extension.
      {".hidden", ".hidden.VAG", "hidden"},
      {"dir/.wav", "dir/.wav.VAG", "wav"},
      {"x-.wav", "x-.VAG", ""},
      {"\xE9t\xE9.wav", "\xE9t\xE9.VAG", ""},
      // Longer runs keep their first 16 characters.
      {"abcdefghijklmnopqrst.wav", "abcdefghijklmnopqrst.VAG", "abcdefghijklmnop"},
  };
  for (const Row& row : rows) {
    const std::string output = spuenc::OutputPath(row.input);
    EXPECT_EQ(output, row.output) << row.input;
    EXPECT_EQ(spuenc::VagName(output), row.name) << row.input;
  }
}

TEST(VagFile, HeaderBytes) {
  const spuenc::VagHeader header = spuenc::BuildVagHeader(0x12345678, 44100, "voice01");
  const uint8_t expected[48] = {'V', 'A', 'G',  'p',  0,   0,   0,   0x20, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78,
                                0,   0,   0xAC, 0x44, 0,   0,   0,   0,    0, 0, 0, 0, 0,    0,    0,    0,
                                'v', 'o', 'i',  'c',  'e', '0', '1', 0,    0, 0, 0, 0, 0,    0,    0,    0};
  EXPECT_EQ(0, std::memcmp(header.data(), expected, 48));
  // An empty name leaves the field all zero; a full one fills it.
  EXPECT_EQ(spuenc::BuildVagHeader(0, 0, "")[32], 0);
  const auto full = spuenc::BuildVagHeader(0, 0, "abcdefghijklmnop");
  EXPECT_EQ(std::string(full.begin() + 32, full.end()), "abcdefghijklmnop");
}

} // namespace
