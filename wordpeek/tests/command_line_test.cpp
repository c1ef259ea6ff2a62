/*
 * Checks which single image name comes out of an argument list: the first argument that still has
 * text once a leading dash is dropped, so a lone "-" is passed over, and an empty string when none
 * remains.
 */
#include "wordpeek/core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace wordpeek {
namespace {

TEST(WordpeekCommandLine, ImageName) {
  struct Row {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string expected;
  };
  const Row rows[] = {
      {"no arguments", {}, ""},
      {"first word only", {"a.bin", "b.bin"}, "a.bin"},
      {"leading dash dropped", {"-x", "file"}, "x"},
      {"lone dash skipped", {"-", "file"}, "file"},
      {"only a dash", {"-"}, ""},
      {"absolute path kept", {"/tmp/card.bin"}, "/tmp/card.bin"},
      {"blanks inside a name", {"my card.bin"}, "my card.bin"},
  };
  for (const Row& row : rows) EXPECT_EQ(ImageNameFromArguments(row.arguments), row.expected) << row.name;
}

} // namespace
} // namespace wordpeek
