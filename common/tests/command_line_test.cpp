/*
 * Checks how ReadCommandLineNames picks file names out of a program's arguments. One table runs
 * each word list through both forms, and a second test feeds main()-style arguments through the
 * argc/argv overload.
 */
#include "common/command_line.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using common::CommandLineForm;

struct Row {
  const char* name;
  std::vector<std::string> words; // after the program name
  const char* form1;
  const char* form2_first;
  const char* form2_second;
};

// Dash-only and empty words use up no place, so {"--", "a", "b"} gives a and b, while {"-x",
// "file"} gives x first.
const Row ROWS[] = {
    {"two words", {"a", "b"}, "a", "a", "b"},
    {"no arguments", {}, "", "", ""},
    {"dash option", {"-x", "file"}, "x", "x", "file"},
    {"lone dash skipped", {"-", "file"}, "file", "file", ""},
    {"double dash", {"--", "a", "b"}, "a", "a", "b"},
    {"absolute path kept whole", {"/home/user/card.bin"}, "/home/user/card.bin", "/home/user/card.bin", ""},
    {"quoted name with blanks",
     {"my card.bin", "out file.bmp"},
     "my card.bin",
     "my card.bin",
     "out file.bmp"},
    {"empty words skipped", {"", "a", "", "b"}, "a", "a", "b"},
    {"third word ignored", {"a", "bbbb", "cc"}, "a", "a", "bbbb"},
    {"quotes are part of a name", {"\"a\""}, "\"a\"", "\"a\"", ""},
    {"Shift-JIS name",
     {"\x83\x5A\x81\x5B\x83\x75.bin"},
     "\x83\x5A\x81\x5B\x83\x75.bin",
     "\x83\x5A\x81\x5B\x83\x75.bin",
     ""},
};

TEST(ReadCommandLineNames, Table) {
  for (const Row& row : ROWS) {
    const common::CommandLineNames one = common::ReadCommandLineNames(row.words, CommandLineForm::FirstName);
    EXPECT_EQ(one.first, row.form1) << row.name;
    // FirstName stops after one name, so second stays empty even when more words follow.
    EXPECT_EQ(one.second, "") << row.name;
    const common::CommandLineNames two = common::ReadCommandLineNames(row.words, CommandLineForm::TwoNames);
    EXPECT_EQ(two.first, row.form2_first) << row.name;
    EXPECT_EQ(two.second, row.form2_second) << row.name;
  }
}

TEST(ReadCommandLineNames, FromMainArguments) {
  const char* argv[] = {"/usr/bin/framegrab", "-a", "/tmp/shot.bmp", nullptr};
  // argc is 3, so the words are argv[1] and argv[2]: "-a" loses its dash and the path keeps its
  // '/'.
  const common::CommandLineNames names = common::ReadCommandLineNames(3, argv, CommandLineForm::TwoNames);
  EXPECT_EQ(names.first, "a");
  EXPECT_EQ(names.second, "/tmp/shot.bmp");
  // With argc 1 or 0 the argument loop never runs.
  EXPECT_EQ(common::ReadCommandLineNames(1, argv, CommandLineForm::FirstName).first, "");
  EXPECT_EQ(common::ReadCommandLineNames(0, nullptr, CommandLineForm::FirstName).first, "");
}

} // namespace
