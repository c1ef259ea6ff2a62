/*
 * Checks conversion between Shift JIS bytes and UTF-8 in both directions. Hand-written tables feed
 * the decoder and the encoder, and a sweep compares the decoder with the system's iconv. The sweep
 * writes its codes to a temporary file, runs the command through a pipe and pairs output with
 * input by line position. The last tests cover a round trip and the cutting of a field at its
 * first zero byte.
 */
#include "platform/shift_jis.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::ShiftJisToUtf8;
using platform::Utf8ToShiftJisString;

// U+FFFD in UTF-8, which the decoder puts in place of a code it cannot convert. The sweep searches
// for it to tell the two outcomes apart.
constexpr char FFFD[] = "\xEF\xBF\xBD";

// The texts are string_views so that a row can hold a zero byte; such a row must give its length,
// since a plain literal would end at the zero.
struct DecodeRow {
  const char* name;
  std::string_view sjis;
  std::string_view utf8;
};

// Expected texts written from the code page's table by hand.
constexpr DecodeRow DECODE_ROWS[] = {
    {"ascii", "Hello, 123", "Hello, 123"},
    {"kanji", "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
    {"half-width katakana", "\xB1\xB2\xDF", "ｱｲﾟ"},
    {"hiragana", "\x82\xB9\x81\x5B\x82\xD4", "せーぶ"},
    {"corner brackets", "\xA2\x41\xA3", "｢A｣"},
    {"wave dash", "\x81\x60", "～"},
    {"circled one", "\x87\x40", "①"},
    {"extension row", "\xFA\x40", "ⅰ"},
    {"yen sign byte is a backslash", "\x5C", "\\"},
    {"embedded zero is kept", std::string_view("A\0B", 3), std::string_view("A\0B", 3)},
    {"lone trail-range byte", "\x80X", "\xEF\xBF\xBDX"},
    {"lead byte then blank", "A\x82 B", "A\xEF\xBF\xBD B"},
    {"unassigned pair is one character",
     "\x82\x41"
     "C",
     "\xEF\xBF\xBD"
     "C"},
    {"lead byte cut off at the end", "AB\x82", "AB\xEF\xBF\xBD"},
    {"empty", "", ""},
};

TEST(ShiftJis, DecodesTable) {
  for (const DecodeRow& row : DECODE_ROWS) {
    EXPECT_EQ(ShiftJisToUtf8(row.sjis), row.utf8) << row.name;
  }
}

// Collects the command's standard output until it ends. The exit status is dropped and a failed
// popen gives an empty string, so a caller can notice trouble only by what is missing from the
// output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Every single byte and every lead/trail pair, one per line, against the
// system's converter: a code we convert must come out exactly as iconv has
// it; a code we show as U+FFFD must be one iconv cannot convert either
// (`iconv -c` then leaves it out, or keeps only its second byte).
TEST(ShiftJis, MatchesIconvOnEveryCode) {
  std::vector<std::string> lines;
  for (int b = 0x01; b <= 0xFF; ++b) {
    // The line feed separates the codes in the file, so it cannot be a code itself.
    if (b != '\n') lines.push_back(std::string(1, static_cast<char>(b)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF do not start a pair in Shift JIS; the single-byte loop has covered them.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail != 0x7F) lines.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  const std::string path = ::testing::TempDir() + "sjis_all_codes.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before iconv opens it.
  std::ofstream(path, std::ios::binary) << input;
  const std::string expected = Shell("iconv -c -f CP932 -t UTF-8 '" + path + "' 2>/dev/null");
  ASSERT_FALSE(expected.empty()) << "iconv is needed for this test";

  std::vector<std::string> expected_lines;
  size_t start = 0;
  for (size_t end; (end = expected.find('\n', start)) != std::string::npos; start = end + 1) {
    expected_lines.push_back(expected.substr(start, end - start));
  }
  // Lines are compared by index below, so a differing count has to stop the test here.
  ASSERT_EQ(expected_lines.size(), lines.size());
  size_t converted = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string ours = ShiftJisToUtf8(lines[i]);
    std::string code;
    // The bytes in decimal for the failure message: 0x82 0x41 reads "130 65 ". Without the cast,
    // bytes from 0x80 up could print as negative numbers.
    for (char c : lines[i]) code += std::to_string(static_cast<unsigned char>(c)) + " ";
    if (ours.find(FFFD) == std::string::npos) {
      ++converted;
      EXPECT_EQ(ours, expected_lines[i]) << "code " << code;
    } else {
      // For 0x82 0x41 iconv may drop the lead byte and keep "A", which is what decoding the second
      // byte alone gives.
      const std::string second = lines[i].size() > 1 ? ShiftJisToUtf8(lines[i].substr(1)) : "";
      EXPECT_TRUE(expected_lines[i].empty() || expected_lines[i] == second) << "code " << code;
    }
  }
  // Guards against a decoder that refuses nearly everything, which the branch above could let
  // pass.
  EXPECT_GT(converted, 7000u); // the table's characters, not just ASCII
  // All valid codes at once: output far longer than any inner buffer.
  std::string valid_input, valid_expected;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A lone lead byte is left out here; joined to the next code it would take that code's first
    // byte as its trail.
    if (ShiftJisToUtf8(lines[i]).find(FFFD) == std::string::npos) {
      valid_input += lines[i];
      valid_expected += expected_lines[i];
    }
  }
  EXPECT_EQ(ShiftJisToUtf8(valid_input), valid_expected);
}

struct EncodeRow {
  const char* name;
  std::string_view utf8;
  std::string_view sjis;
  bool lossless;
};

constexpr EncodeRow ENCODE_ROWS[] = {
    {"ascii", "word 1", "word 1", true},
    {"kanji", "日本語", "\x93\xFA\x96\x7B\x8C\xEA", true},
    {"half-width katakana", "ｱ", "\xB1", true},
    {"no such character", "A€B", "A?B", false},
    {"emoji", "x😀y", "x?y", false},
    {"malformed sequence keeps what follows",
     "\xE6\x97"
     "A",
     "?A", false},
    {"stray continuation byte", "\x80Z", "?Z", false},
    {"empty", "", "", true},
};

TEST(ShiftJis, EncodesTable) {
  for (const EncodeRow& row : ENCODE_ROWS) {
    // Starts as the opposite of the expected value, so an encoder that never writes the flag
    // fails.
    bool lossless = !row.lossless;
    EXPECT_EQ(Utf8ToShiftJisString(row.utf8, &lossless), row.sjis) << row.name;
    EXPECT_EQ(lossless, row.lossless) << row.name;
  }
}

TEST(ShiftJis, RoundTripsUserText) {
  const std::string text = "セーブしてもよろしいですか？ ｶﾀｶﾅ ABC";
  bool lossless = false;
  const std::vector<uint8_t> bytes = platform::Utf8ToShiftJis(text, &lossless);
  EXPECT_TRUE(lossless);
  EXPECT_EQ(ShiftJisToUtf8(bytes), text);
}

TEST(ShiftJis, UpToTerminator) {
  const uint8_t field[] = {'A', 'B', 0, 'C'};
  // The zero at index 2 ends the field, giving 2 bytes. The next line has no zero within its span
  // and keeps the full length.
  EXPECT_EQ(platform::UpToTerminator(field).size(), 2u);
  EXPECT_EQ(platform::UpToTerminator(std::span(field, 2)).size(), 2u);
  EXPECT_EQ(platform::UpToTerminator({}).size(), 0u);
}

} // namespace
