#include "cartctl/core/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cartctl {
namespace {

// Splits the text at its line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last line ends in a line feed";
  return lines;
}

TEST(ScreenText, TwoPixelRowsPerLineLeftmostPixelInBitZero) {
  cardvault::DisplayPicture picture{};
  picture[0] = 0x01;          // row 0, x 0: upper half of cell 0
  picture[4] = 0x01 | 0x02;   // row 1, x 0 and 1: lower half of cells 0 and 1
  picture[3] = 0x80;          // row 0, x 31: upper half of the last cell
  picture[31 * 4 + 3] = 0x80; // row 31, x 31: lower half of the last line's last cell
  const auto lines = Lines(ScreenText(picture));
  ASSERT_EQ(lines.size(), SCREEN_TEXT_LINES);
  EXPECT_EQ(lines[0], "\u2588\u2584" + std::string(29, ' ') + "\u2580");
  EXPECT_EQ(lines[15], std::string(31, ' ') + "\u2584");
  for (unsigned n = 1; n < 15; ++n) EXPECT_EQ(lines[n], std::string(32, ' ')) << n;
}

TEST(ScreenText, AllDarkIsFullBlocks) {
  cardvault::DisplayPicture picture;
  picture.fill(0xFF);
  std::string full;
  for (int n = 0; n < 32; ++n) full += "\u2588";
  for (const auto& line : Lines(ScreenText(picture))) EXPECT_EQ(line, full);
}

} // namespace
} // namespace cartctl
