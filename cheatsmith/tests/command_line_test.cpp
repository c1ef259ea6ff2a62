/*
 * Checks how ReadCommandLine turns a list of words into Settings. One table covers the
 * single-letter switches and free words, the other the import and search switches. Each row is
 * read by its own call and its fields are compared one by one. Both tables test the same rule: a
 * switch that cannot be read ends the reading, and the settings gathered before it stay.
 */
#include "cheatsmith/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cheatsmith {
namespace {

// Holds what a row should give. The defaults are the result of an empty command line, block size 1
// included, so a row names only the fields its words change and the rest are still checked.
struct Expected {
  std::string input{}, output{}, icon{}, comment{};
  uint32_t block_size = 1;
  bool nonheader = false, discompile = false, readonly = false, autosize = false, run_at_once = false,
       show_usage = false;
};

TEST(CommandLine, ReadsSwitchesAndWords) {
  struct Row {
    const char* name;
    std::vector<std::string> words;
    Expected expected;
  };
  // What follows a switch in the same word is read on: -b3x gives block size 3, then x as the
  // input, and -hd gives nonheader, then d as the input, which moves in.txt to the output. A
  // second switch in one word needs its own dash, as in -h-d. Free words fill input, output, icon,
  // a fourth place that is dropped, and comment. Empty words take no place, while ! does. Block
  // sizes 0 and 20 end the reading, so the size stays 1.
  const Row rows[] = {
      {"nothing", {}, {}},
      {"-g codes.txt", {"-g", "codes.txt"}, {.input = "codes.txt", .run_at_once = true}},
      {"-g -d", {"-g", "-d", "codes.mxd"}, {.input = "codes.mxd", .discompile = true, .run_at_once = true}},
      {"-?", {"-?"}, {.show_usage = true}},
      {"capitals",
       {"-H", "-D", "-R", "-G"},
       {.nonheader = true, .discompile = true, .readonly = true, .run_at_once = true}},
      {"-b in the next word", {"-b", "7", "in.txt"}, {.input = "in.txt", .block_size = 7}},
      {"-b in the same word", {"-B15", "in.txt"}, {.input = "in.txt", .block_size = 15}},
      {"-b $ reads hexadecimal", {"-b$f"}, {.block_size = 15}},
      {"what follows the number is a word", {"-b3x"}, {.input = "x", .block_size = 3}},
      {"-b 20 stops", {"-b", "20", "in.txt"}, {}},
      {"-b 0 stops", {"-b0", "in.txt"}, {}},
      {"-b without a number stops", {"-b", "in.txt"}, {}},
      {"-b at the end stops", {"in.txt", "-b"}, {.input = "in.txt"}},
      {"-x stops", {"-x", "in.txt"}, {}},
      {"a lone - stops", {"-r", "-", "in.txt"}, {.readonly = true}},
      {"what was read stays", {"-h", "in.txt", "-x", "out.mxd"}, {.input = "in.txt", .nonheader = true}},
      {"-hd", {"-hd", "in.txt"}, {.input = "d", .output = "in.txt", .nonheader = true}},
      {"-h-d", {"-h-d"}, {.nonheader = true, .discompile = true}},
      {"-a", {"-a", "in.txt"}, {.input = "in.txt", .block_size = 15, .autosize = true}},
      {"-b after -a", {"-a", "-b2"}, {.block_size = 2, .autosize = true}},
      {"! keeps a place",
       {"codes.txt", "!", "icon.bmp"},
       {.input = "codes.txt", .output = "!", .icon = "icon.bmp"}},
      {"five words", {"a", "b", "c", "d", "e"}, {.input = "a", .output = "b", .icon = "c", .comment = "e"}},
      {"absolute paths", {"/tmp/in.txt", "/tmp/out.mxd"}, {.input = "/tmp/in.txt", .output = "/tmp/out.mxd"}},
      {"empty words", {"", "in.txt", ""}, {.input = "in.txt"}},
  };
  for (const Row& row : rows) {
    const Settings s = ReadCommandLine(row.words);
    const Expected& e = row.expected;
    // The checks use EXPECT and print the row name, so one wrong field hides neither the other
    // fields nor the later rows.
    EXPECT_EQ(s.input_path, e.input) << row.name;
    EXPECT_EQ(s.output_path, e.output) << row.name;
    EXPECT_EQ(s.icon_path, e.icon) << row.name;
    EXPECT_EQ(s.comment, e.comment) << row.name;
    EXPECT_EQ(s.block_size, e.block_size) << row.name;
    EXPECT_EQ(s.nonheader, e.nonheader) << row.name;
    EXPECT_EQ(s.discompile, e.discompile) << row.name;
    EXPECT_EQ(s.readonly, e.readonly) << row.name;
    EXPECT_EQ(s.autosize, e.autosize) << row.name;
    EXPECT_EQ(s.run_at_once, e.run_at_once) << row.name;
    EXPECT_EQ(s.show_usage, e.show_usage) << row.name;
  }
}

TEST(CommandLine, ReadsTheImportSwitches) {
  struct Row {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> imports;
    std::string list, input, output;
    std::vector<std::string> options;
    std::string find;
    bool run_at_once;
  };
  // With an import the first free word is the output, not the input, even when it stands before
  // --import. Where the reading stops before an import path is taken, in.txt stays the input.
  const Row rows[] = {
      {"one database", {"--import", "a.cht"}, {"a.cht"}, "", "", "", {}, "", false},
      {"free words start at the output",
       {"--import", "a.cht", "-g", "out.mxd"},
       {"a.cht"},
       "",
       "",
       "out.mxd",
       {},
       "",
       true},
      {"--import after the free word",
       {"out.mxd", "--import", "a.cht"},
       {"a.cht"},
       "",
       "",
       "out.mxd",
       {},
       "",
       false},
      {"several, -o and options",
       {"--import", "a.cht", "--import", "b.cht", "-o", "list.txt", "--option", "3", "--option",
        "Speed=0x10"},
       {"a.cht", "b.cht"},
       "list.txt",
       "",
       "",
       {"3", "Speed=0x10"},
       "",
       false},
      {"-o in the same word",
       {"-olist.txt", "--import", "a.cht"},
       {"a.cht"},
       "list.txt",
       "",
       "",
       {},
       "",
       false},
      {"--find", {"--import", "db", "--find", "racer"}, {"db"}, "", "", "", {}, "racer", false},
      {"an unknown long switch stops",
       {"in.txt", "--frob", "--import", "a.cht"},
       {},
       "",
       "in.txt",
       "",
       {},
       "",
       false},
      {"--import at the end stops", {"in.txt", "--import"}, {}, "", "in.txt", "", {}, "", false},
  };
  for (const Row& row : rows) {
    const Settings s = ReadCommandLine(row.words);
    EXPECT_EQ(s.import_paths, row.imports) << row.name;
    EXPECT_EQ(s.import_list_path, row.list) << row.name;
    EXPECT_EQ(s.input_path, row.input) << row.name;
    EXPECT_EQ(s.output_path, row.output) << row.name;
    EXPECT_EQ(s.import_options, row.options) << row.name;
    EXPECT_EQ(s.find_text, row.find) << row.name;
    // The find flag has no column: it should be set exactly when the row has a search text.
    EXPECT_EQ(s.find, !row.find.empty()) << row.name;
    EXPECT_EQ(s.run_at_once, row.run_at_once) << row.name;
  }
}

} // namespace
} // namespace cheatsmith
