// The real cheatsmith binary, run headless: no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, so every message goes to standard error.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cheatsmith/app/front_end.h"
#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/icon.h"
#include "cheatsmith/core/messages.h"
#include "cheatsmith/core/save_file.h"
#include "cheatsmith/tests/test_files.h"

namespace cheatsmith {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::ToBytes;

// What one run left behind. A status of -1 means there was no normal exit, so it matches none of
// the exit codes the tests expect.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Each test starts in a scratch folder that holds codes.txt and icon.bmp, which is why both turn
// up in the folder listings the tests compare.
class EndToEnd : public test::ScratchFolder {
protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    test::WriteBytes(Path("codes.txt"), ToBytes(test::CODE_LIST));
    test::WriteBytes(Path("icon.bmp"), test::IconBmp());
  }

  // Runs the program in the scratch folder; words are quoted for the shell.
  // `environment` ("NAME=value ...") is set after the display is taken away.
  Outcome Run(const std::vector<std::string>& words, const std::string& environment = "") {
    // The cd makes relative words resolve in the scratch folder. The environment text stays
    // unquoted so that the shell splits it into several assignments; a value in it must therefore
    // hold no space.
    std::string command = "cd '" + m_dir.string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " '" +
                          std::string(CHEATSMITH_PATH) + "'";
    // Single quotes keep the shell from expanding words such as -? and !. A word must not contain
    // a single quote itself, as that would end the quoting.
    for (const std::string& word : words) command += " '" + word + "'";
    command += " >'" + Path(".out") + "' 2>'" + Path(".err") + "'";
    Outcome outcome;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be taken.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes out = ReadBytes(Path(".out")), err = ReadBytes(Path(".err"));
    outcome.out.assign(out.begin(), out.end());
    outcome.err.assign(err.begin(), err.end());
    // The captured output is removed so that Names() lists just the test's files and what the
    // program wrote.
    std::filesystem::remove(Path(".out"));
    std::filesystem::remove(Path(".err"));
    return outcome;
  }

  // Builds a message as it appears on standard error: the caption, a colon, the text and one line
  // feed.
  static std::string Line(std::string_view text) {
    return std::string(CAPTION_TEXT) + ": " + std::string(text) + "\n";
  }
};

TEST_F(EndToEnd, CompilesAndDecompilesWithoutADisplay) {
  Outcome compiled = Run({"-g", "./codes.txt"});
  EXPECT_EQ(compiled.status, 0);
  EXPECT_EQ(compiled.err, "");
  const Bytes save = ReadBytes(Path("codes.mxd"));
  // The default block size of 1 gives one block of 8192 bytes after the name header. ASSERT stops
  // the test here on a wrong size, before the next line indexes into the save.
  ASSERT_EQ(save.size(), NAME_HEADER_SIZE + 8192);
  EXPECT_EQ(save[NAME_HEADER_SIZE + 0x105], 0);

  Outcome decompiled = Run({"-g", "-d", Path("codes.mxd"), Path("back.txt")});
  EXPECT_EQ(decompiled.status, 0);
  EXPECT_EQ(decompiled.err, "");
  EXPECT_EQ(ReadBytes(Path("back.txt")), ToBytes(test::CODE_LIST));
}

TEST_F(EndToEnd, WarnsAboutOddCodeLinesAndStillWrites) {
  // The list compiles as the syntax reads it; a warning names each odd line.
  test::WriteBytes(Path("odd.txt"), ToBytes("'G'\n'c'\n8000000000000000000000 1\n80000000"));
  Outcome run = Run({"-g", "-h", "odd.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.err,
      "cheatsmith: odd.txt: line 3: the address has more digits than 32 bits hold; read as 00000000-0001\n"
      "cheatsmith: odd.txt: line 4: the address 80000000 has no value; read as 80000000-0000\n");
  // With -h the file holds the bare code data. Each code line takes eight bytes, address and value
  // as little-endian 32-bit numbers, so 80000000 is stored as 0, 0, 0, 0x80. Of the overlong
  // address just the last eight digits count, which are zeros.
  const Bytes code_data = {'G', 0, 0x31, 0x30, 'c', 0, 0x32, 0x31, // game, group of two lines
                           0,   0, 0,    0,    1,   0, 0,    0,    // 00000000-0001
                           0,   0, 0,    0x80, 0,   0, 0,    0,    // 80000000-0000
                           0xFF};
  EXPECT_EQ(ReadBytes(Path("odd.mxd")), code_data);
}

// An import with -g has two steps: the database becomes a code list, which is kept as a .txt file,
// and that list is compiled to the output. The second cheat's address has seven digits, so the
// cheat is left out, yet the run still succeeds.
TEST_F(EndToEnd, ImportsADatabaseAndCompilesIt) {
  test::WriteBytes(
      Path("Pixel Racer (USA) (GameShark).cht"),
      ToBytes("cheats = 2\n"
              "cheat0_desc = \"Infinite time\"\ncheat0_code = \"80045678+0063\"\ncheat0_enable = true\n"
              "cheat1_desc = \"Bad\"\ncheat1_code = \"8004567+0063\"\n"));
  Outcome run = Run({"--import", "Pixel Racer (USA) (GameShark).cht", "-g", "racer.mxd"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "2 cheats, 1 left out: \"Bad\" line 6: not an 8-digit address and a value (8004567 0063)\n"
            "code list written to Pixel Racer (USA) (GameShark).txt\n");
  const DecompileResult text = DecompileDataFile(ReadBytes(Path("racer.mxd")));
  ASSERT_TRUE(text.Ok());
  // The game name is the database's file name without its parts in parentheses.
  EXPECT_EQ(std::string(text.text.begin(), text.text.end()),
            "\"Pixel Racer\"\r\n\"Infinite time\"\r\n80045678-0063\r\n.end\r\n\r\n");

  // Nothing converts: nothing is written.
  test::WriteBytes(Path("bad.cht"), ToBytes("cheats = 1\ncheat0_desc = \"X\"\ncheat0_code = \"$0123\"\n"));
  Outcome bad = Run({"--import", "bad.cht"});
  EXPECT_EQ(bad.status, EXIT_RUN_FAILED);
  EXPECT_NE(bad.err.find("nothing converted"), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(Path("bad.txt")));

  // A search goes through the folder and ignores case, as pixel finds Pixel Racer. Its result goes
  // to standard output, unlike the import report above.
  Outcome found = Run({"--import", ".", "--find", "pixel"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "Pixel Racer (USA) (GameShark).cht: Pixel Racer\n");
}

TEST_F(EndToEnd, ReadOnlySaveWithIconAndComment) {
  // The ! leaves the output name to be derived from the input, giving codes.mxd. The fourth word
  // is dropped and the fifth becomes the title.
  Outcome run = Run({"-r", "-g", "codes.txt", "!", "icon.bmp", "ignored", "Title"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes save = ReadBytes(Path("codes.mxd"));
  ASSERT_EQ(save.size(), NAME_HEADER_SIZE + 8192);
  EXPECT_EQ(save[NAME_HEADER_SIZE + READ_ONLY_OFFSET], 1);
  const auto icon = LoadIcon(test::IconBmp());
  ASSERT_TRUE(icon);
  EXPECT_TRUE(
      std::equal(icon->bitmap.begin(), icon->bitmap.end(), save.begin() + NAME_HEADER_SIZE + BITMAP_OFFSET));
  // "T" becomes its full-width form 0x82 0x73.
  EXPECT_EQ(save[NAME_HEADER_SIZE + TITLE_OFFSET], 0x82);
  EXPECT_EQ(save[NAME_HEADER_SIZE + TITLE_OFFSET + 1], 0x73);
  const DecompileResult text = DecompileDataFile(save);
  ASSERT_TRUE(text.Ok());
  // Icon, title and the read-only mark must leave the codes as they were.
  EXPECT_EQ(text.text, ToBytes(test::CODE_LIST));
}

TEST_F(EndToEnd, ADisplayThatCannotBeReachedIsNoDisplay) {
  // Nothing listens on this display number (checked), and the Wayland
  // socket named does not exist: Qt would end the process here.
  const std::string stale = ":7431";
  if (std::filesystem::exists("/tmp/.X11-unix/X7431")) GTEST_SKIP() << "display " << stale << " is in use";
  const std::string environments[] = {
      "DISPLAY=" + stale,
      "DISPLAY=" + stale + " QT_QPA_PLATFORM=xcb",
      "WAYLAND_DISPLAY=no-such-wayland XDG_RUNTIME_DIR=" + m_dir.string(),
  };
  for (const std::string& environment : environments) {
    // Without -g the program needs its dialog, so the missing display is itself the failure. The
    // run with -g below needs none and must report its own error and status instead.
    const Outcome dialog = Run({"codes.txt"}, environment);
    EXPECT_EQ(dialog.status, EXIT_NO_DISPLAY) << environment;
    EXPECT_EQ(dialog.err, Line(NO_DISPLAY_TEXT)) << environment;
    // A failed run without a dialog reports on standard error.
    const Outcome failed = Run({"-g", "none.txt"}, environment);
    EXPECT_EQ(failed.status, EXIT_RUN_FAILED) << environment;
    EXPECT_EQ(failed.err, Line(FILE_NOT_FOUND_TEXT)) << environment;
  }
}

TEST_F(EndToEnd, WritesThroughALinkAndKeepsIt) {
  test::WriteBytes(Path("save.mxd"), ToBytes("old save"));
  std::filesystem::create_symlink("save.mxd", Path("link.mxd"));
  const Outcome run = Run({"-g", "codes.txt", "link.mxd"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Replacing the output by a rename would turn the link into a plain file and leave the old save
  // in place. The link must survive, its target must hold the new save, and no temporary file may
  // remain.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.mxd")));
  EXPECT_EQ(ReadBytes(Path("save.mxd")).size(), NAME_HEADER_SIZE + 8192);
  EXPECT_EQ(Names(), (std::vector<std::string>{"codes.txt", "icon.bmp", "link.mxd", "save.mxd"}));
}

TEST_F(EndToEnd, RefusesToWriteOverItsInput) {
  const Bytes codes = ReadBytes(Path("codes.txt"));
  std::filesystem::create_symlink("codes.txt", Path("link.txt"));
  // The same file is named in different ways: by the same word, by a relative and an absolute
  // path, and through a link, with and without -h. Comparing the path texts alone would miss the
  // last three.
  const std::vector<std::string> runs[] = {
      {"-g", "codes.txt", "codes.txt"},
      {"-g", "./codes.txt", Path("codes.txt")},
      {"-g", "codes.txt", "link.txt"},
      {"-g", "-h", "codes.txt", "./link.txt"},
  };
  for (const auto& words : runs) {
    const Outcome run = Run(words);
    EXPECT_EQ(run.status, EXIT_RUN_FAILED) << words.back();
    EXPECT_EQ(run.err, Line(OUTPUT_IS_INPUT_TEXT)) << words.back();
  }
  // The refusal must come before the output is opened, or the input would already be emptied.
  EXPECT_EQ(ReadBytes(Path("codes.txt")), codes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"codes.txt", "icon.bmp", "link.txt"}));
}

TEST_F(EndToEnd, MessagesGoToStandardErrorWithAStatus) {
  struct Row {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::string err;
  } rows[] = {
      {"usage", {"-?", "codes.txt"}, 0, Line(USAGE_TEXT.substr(0, USAGE_TEXT.size() - 2))},
      {"missing input", {"-g", "none.txt"}, EXIT_RUN_FAILED, Line(FILE_NOT_FOUND_TEXT)},
      {"syntax error", {"-g", "-h", "icon.bmp"}, EXIT_RUN_FAILED, Line(SyntaxErrorMessage(1))},
      {"output name given", {"-g", "-b", "1", "codes.txt", "out.mxd", "!", "x"}, 0, ""},
      {"dialog without a display", {"codes.txt"}, EXIT_NO_DISPLAY, Line(NO_DISPLAY_TEXT)},
  };
  for (const Row& row : rows) {
    std::string expected = row.err;
    // Lines of the box end in LF alone here.
    std::erase(expected, '\r');
    const Outcome outcome = Run(row.words);
    EXPECT_EQ(outcome.status, row.status) << row.name;
    EXPECT_EQ(outcome.err, expected) << row.name;
    EXPECT_EQ(outcome.out, "") << row.name;
  }
  // Of these runs just the one with an output name writes a file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"codes.txt", "icon.bmp", "out.mxd"}));
}

TEST_F(EndToEnd, HelpPrintsTheWholeUsageAndTouchesNothing) {
  // After a switch that stops the reading, and beside -g and an input that
  // would otherwise be compiled.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-g", "-x", "--help", "codes.txt"}}) {
    // Help goes to standard output, while the usage for -? goes to standard error. The word count,
    // 1 or 4, tells the two runs apart in a failure.
    const Outcome outcome = Run(words);
    EXPECT_EQ(outcome.status, 0) << words.size();
    EXPECT_EQ(outcome.out, HELP_TEXT) << words.size();
    EXPECT_EQ(outcome.err, "") << words.size();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"codes.txt", "icon.bmp"}));
}

} // namespace
} // namespace cheatsmith
