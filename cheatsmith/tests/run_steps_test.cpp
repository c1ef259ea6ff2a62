#include "cheatsmith/app/run_steps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/icon.h"
#include "cheatsmith/core/messages.h"
#include "cheatsmith/core/save_file.h"
#include "cheatsmith/core/title_conversion.h"
#include "cheatsmith/tests/test_files.h"

namespace cheatsmith {
namespace {

using test::Bytes;
using test::CODE_LIST;
using test::ReadBytes;
using test::ToBytes;
using test::WriteBytes;

// The save data starts right after the name header, so offsets within the save are added to this
// to get offsets in the file.
constexpr size_t SAVE_DATA_AT = NAME_HEADER_SIZE;

TEST(DefaultOutputPath, CutsTheFileNameAtItsFirstDot) {
  struct Row {
    const char* input;
    bool discompile;
    const char* output;
  } rows[] = {
      {"codes.txt", false, "codes.mxd"},
      {"./codes.txt", false, "./codes.mxd"},
      {"/home/me/codes.txt", true, "/home/me/codes.txt"},
      {"codes.tar.gz", false, "codes.mxd"},
      {"dir.v2/codes", false, "dir.v2/codes.mxd"},
      {"../saves/game.mxd", true, "../saves/game.txt"},
      {"codes", true, "codes.txt"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(DefaultOutputPath(row.input, row.discompile), row.output) << row.input;
}

// Fixture with a code list ready to compile. It has the same name as the function under test and
// hides it inside the test bodies, which is why the calls there are written cheatsmith::RunSteps.
class RunSteps : public test::ScratchFolder {
protected:
  // Writes codes.txt afresh on each call, so a loop can call it once per row and start from the
  // same input. The output path is not set here; the run has to derive it.
  Settings CodeListSettings() {
    WriteBytes(Path("codes.txt"), ToBytes(CODE_LIST));
    Settings settings;
    settings.input_path = Path("codes.txt");
    settings.run_at_once = true;
    return settings;
  }
};

// Each row changes one Settings and states the resulting file size. The autosize row also asks for
// 15 blocks and still expects one, so autosize wins over a typed block size. The size 0 in the
// nonheader row is not used, because that file is compared with the bare code data instead.
TEST_F(RunSteps, CompilesEveryModeIntoFilesTheCoreReadsBack) {
  struct Row {
    const char* name;
    std::function<void(Settings&)> set;
    size_t file_size;
    uint8_t read_only_byte;
  } rows[] = {
      {"default", [](Settings&) {}, SAVE_DATA_AT + CARD_BLOCK_SIZE, 0},
      {"block size 3", [](Settings& s) { s.block_size = 3; }, SAVE_DATA_AT + 3 * CARD_BLOCK_SIZE, 0},
      {"typed block size 20", [](Settings& s) { s.block_size = 20; }, SAVE_DATA_AT + 20 * CARD_BLOCK_SIZE, 0},
      {"autosize", [](Settings& s) { s.autosize = true, s.block_size = 15; }, SAVE_DATA_AT + CARD_BLOCK_SIZE,
       0},
      {"readonly", [](Settings& s) { s.readonly = true; }, SAVE_DATA_AT + CARD_BLOCK_SIZE, 1},
      {"nonheader", [](Settings& s) { s.nonheader = true; }, 0, 0},
  };
  // The expected content of a nonheader file: the same list compiled at offset 0, with no room
  // left for headers and the limit check off.
  const CompileResult bare =
      CompileCodeList(ToBytes(CODE_LIST), {.code_offset = 0, .block_size = 0, .limit_check = false});
  ASSERT_TRUE(bare.Ok());
  // The rows share one folder, so from the second row on each run replaces the codes.mxd of the
  // row before.
  for (const Row& row : rows) {
    Settings settings = CodeListSettings();
    row.set(settings);
    const RunResult result = cheatsmith::RunSteps(settings);
    ASSERT_TRUE(result.Ok()) << row.name << ": " << result.message;
    EXPECT_EQ(settings.output_path, Path("codes.mxd")) << row.name;
    const Bytes file = ReadBytes(Path("codes.mxd"));
    if (settings.nonheader) {
      EXPECT_EQ(file, bare.code_data) << row.name;
    } else {
      ASSERT_EQ(file.size(), row.file_size) << row.name;
      // The explicit length 10 brings the NUL after the name into the comparison.
      EXPECT_EQ(std::string(file.begin(), file.begin() + 10), std::string("CHE-codes\0", 10)) << row.name;
      EXPECT_EQ(file[SAVE_DATA_AT + READ_ONLY_OFFSET], row.read_only_byte) << row.name;
    }
    const DecompileResult text = DecompileDataFile(file);
    ASSERT_TRUE(text.Ok()) << row.name;
    EXPECT_EQ(text.text, ToBytes(CODE_LIST)) << row.name;
    // The exact list of names also shows that no temporary file stays behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"codes.mxd", "codes.txt"})) << row.name;
  }
}

// The run changes the caller's Settings in place. A caller that uses them again after a read-only
// run finds autosize on and the block size replaced.
TEST_F(RunSteps, ReadOnlyRunLeavesAutosizeOn) {
  Settings settings = CodeListSettings();
  settings.readonly = true;
  ASSERT_TRUE(cheatsmith::RunSteps(settings).Ok());
  EXPECT_TRUE(settings.autosize);
  EXPECT_EQ(settings.block_size, READ_ONLY_BLOCKS);
}

TEST_F(RunSteps, IconAndCommentGoIntoTheSaveHeader) {
  WriteBytes(Path("icon.bmp"), test::IconBmp());
  Settings settings = CodeListSettings();
  settings.icon_path = Path("icon.bmp");
  // The comment is given in UTF-8, while the save title holds Shift-JIS; the expected title below
  // is built from the same text as 'A', 0x83, 0x65.
  settings.comment = "A\xe3\x83\x86"; // "A" and katakana TE
  ASSERT_TRUE(cheatsmith::RunSteps(settings).Ok());
  const Bytes file = ReadBytes(Path("codes.mxd"));
  const std::optional<Icon> icon = LoadIcon(test::IconBmp());
  ASSERT_TRUE(icon);
  // Palette entries take two bytes with the low byte first, so entry 1 starts 2 bytes into the
  // palette.
  EXPECT_EQ(file[SAVE_DATA_AT + PALETTE_OFFSET + 2], icon->palette[1] & 0xFF);
  EXPECT_TRUE(
      std::equal(icon->bitmap.begin(), icon->bitmap.end(), file.begin() + SAVE_DATA_AT + BITMAP_OFFSET));
  const auto title = TitleField(ConvertTitle(Bytes{'A', 0x83, 0x65}));
  EXPECT_TRUE(std::equal(title.begin(), title.end(), file.begin() + SAVE_DATA_AT + TITLE_OFFSET));
}

TEST_F(RunSteps, DecompilesIntoText) {
  Settings settings = CodeListSettings();
  ASSERT_TRUE(cheatsmith::RunSteps(settings).Ok());
  // With the original gone, the codes.txt read at the end can only come from the second run.
  std::filesystem::remove(Path("codes.txt"));
  Settings back;
  back.input_path = Path("codes.mxd");
  back.discompile = true;
  ASSERT_TRUE(cheatsmith::RunSteps(back).Ok());
  EXPECT_EQ(back.output_path, Path("codes.txt"));
  EXPECT_EQ(ReadBytes(Path("codes.txt")), ToBytes(CODE_LIST));
}

// Mode 0444 makes opening for writing fail for an ordinary user, so the input has to be opened for
// reading alone.
TEST_F(RunSteps, AReadOnlyInputIsRead) {
  Settings settings = CodeListSettings();
  ASSERT_EQ(::chmod(settings.input_path.c_str(), 0444), 0);
  EXPECT_TRUE(cheatsmith::RunSteps(settings).Ok());
}

// Bare code data whose text passes 1 MiB: 300 games of 255 master code lines.
Bytes LongCodeData() {
  // Each game takes 4 + 255 * 8 = 2044 bytes, so the data stays near 600 KB. Its 76,500 code
  // lines, at 15 bytes each in the form CODE_LIST uses, make 1,147,500 bytes of text, more than
  // the 1,048,576 of 1 MiB.
  Bytes data;
  for (int game = 0; game < 300; ++game) {
    data.insert(data.end(), {'G', 0, 0x30, 0x2F}); // 0x2F - 0x30 is 255 lines
    data.resize(data.size() + 255 * 8, 0x11);
  }
  data.push_back(0xFF);
  return data;
}

// Each row breaks one thing in settings that would otherwise work, and names the error and the
// exact text. The syntax row has its bad ".x" on the third line, counting the blank one, hence
// SyntaxErrorMessage(3). The messages use m_dir while the table is built, which works because
// SetUp has already run.
TEST_F(RunSteps, FailuresShowTheirTextAndLeaveNoOutput) {
  struct Row {
    const char* name;
    std::function<void(Settings&)> set;
    RunError error;
    std::string message; // empty: the output path
  } rows[] = {
      {"missing input", [](Settings& s) { s.input_path += ".gone"; }, RunError::kInputNotFound,
       std::string(FILE_NOT_FOUND_TEXT)},
      {"no input", [](Settings& s) { s.input_path.clear(); }, RunError::kInputNotFound,
       std::string(FILE_NOT_FOUND_TEXT)},
      {"output folder missing", [this](Settings& s) { s.output_path = Path("none/out.mxd"); },
       RunError::kOutputNotCreated, ""},
      {"output is a folder", [this](Settings& s) { s.output_path = m_dir.string(); },
       RunError::kOutputNotCreated,
       "cannot write " + m_dir.string() +
           ": expected a regular file, found a folder, which is left as it is"},
      {"output is a pipe",
       [this](Settings& s) {
         // ASSERT_EQ returns from this lambda only; the row would still run, and then fail on its
         // error text.
         ASSERT_EQ(::mkfifo(Path("out.mxd").c_str(), 0600), 0);
         s.output_path = Path("out.mxd");
       },
       RunError::kOutputNotCreated,
       "cannot write " + Path("out.mxd") +
           ": expected a regular file, found a pipe (FIFO), which is left as it is"},
      {"icon missing", [this](Settings& s) { s.icon_path = Path("none.bmp"); }, RunError::kBadIcon,
       std::string(BAD_BMP_TEXT)},
      {"icon truncated",
       [this](Settings& s) {
         Bytes bmp = test::IconBmp();
         // One missing byte at the end of the pixels is enough for the icon to be refused.
         bmp.resize(bmp.size() - 1);
         WriteBytes(Path("short.bmp"), bmp);
         s.icon_path = Path("short.bmp");
       },
       RunError::kBadIcon, std::string(BAD_BMP_TEXT)},
      {"syntax error", [](Settings& s) { WriteBytes(s.input_path, ToBytes("\"G\"\r\n\r\n.x\r\n")); },
       RunError::kSyntax, SyntaxErrorMessage(3)},
      {"block size 0", [](Settings& s) { s.block_size = 0; }, RunError::kBlockSize,
       std::string(BLOCK_SIZE_TEXT)},
      {"block size past the output area", [](Settings& s) { s.block_size = 129; }, RunError::kBlockSize,
       std::string(BLOCK_SIZE_TEXT)},
      {"data over one block",
       [](Settings& s) {
         // 11 groups of 100 lines: 8800 bytes of code lines
         std::string text = "\"G\"\n";
         // One block of 8192 bytes has room for 7924 bytes of code data after the save header, so
         // 8800 cannot fit.
         for (int k = 0; k < 1100; ++k)
           text += (k % 100 == 0 ? "\"c\"\n" : "") + std::string("80000000 0000\n");
         WriteBytes(s.input_path, ToBytes(text));
       },
       RunError::kBlockSize, std::string(BLOCK_SIZE_TEXT)},
      {"readonly with nonheader", [](Settings& s) { s.readonly = s.nonheader = true; },
       RunError::kReadonlyNonheader, std::string(READONLY_NONHEADER_TEXT)},
      {"comment without Shift-JIS form", [](Settings& s) { s.comment = "ok \xf0\x9f\x98\x80"; },
       RunError::kCommentNotShiftJis, std::string(COMMENT_NOT_SHIFT_JIS_TEXT)},
      {"comment not UTF-8", [](Settings& s) { s.comment = "\xff\xfe"; }, RunError::kCommentNotShiftJis,
       std::string(COMMENT_NOT_SHIFT_JIS_TEXT)},
      {"not a data file", [](Settings& s) { s.discompile = true; }, RunError::kNotDataFile,
       std::string(NOT_DATA_FILE_TEXT)},
      {"decompiled text over 1 MiB",
       [](Settings& s) {
         WriteBytes(s.input_path, LongCodeData());
         s.discompile = true;
       },
       RunError::kTextTooLarge, std::string(TEXT_TOO_LARGE_TEXT)},
  };
  for (const Row& row : rows) {
    // Rows leave pipes, short icons and changed inputs behind, so each one starts in an empty
    // folder. It must exist again before CodeListSettings writes into it.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    Settings settings = CodeListSettings();
    row.set(settings);
    // Taken after row.set, because some rows create files of their own that must not count as
    // output.
    const std::vector<std::string> before = Names();
    const RunResult result = cheatsmith::RunSteps(settings);
    EXPECT_EQ(result.error, row.error) << row.name;
    // The output path is read after the run, when a path derived by the run would already be in
    // the Settings.
    EXPECT_EQ(result.message, row.message.empty() ? settings.output_path : row.message) << row.name;
    EXPECT_EQ(Names(), before) << row.name;
  }
}

// A code line with no quoted game name before it is a syntax error. The old output must survive
// with its content, which a comparison of names alone would not show.
TEST_F(RunSteps, AFailedRunKeepsTheOldOutputFile) {
  Settings settings = CodeListSettings();
  WriteBytes(Path("codes.mxd"), ToBytes("keep me"));
  WriteBytes(settings.input_path, ToBytes("80012345 1234\n"));
  EXPECT_EQ(cheatsmith::RunSteps(settings).error, RunError::kSyntax);
  EXPECT_EQ(ReadBytes(Path("codes.mxd")), ToBytes("keep me"));
}

TEST_F(RunSteps, ReadsOnlyRegularFiles) {
  // A pipe without a writer would block the read for ever; /dev/zero never
  // ends. Neither is read, and nothing is written.
  ASSERT_EQ(::mkfifo(Path("pipe.txt").c_str(), 0600), 0);
  // An empty input or icon leaves that setting as CodeListSettings made it. The found text is
  // needed for input rows only, since a bad icon gives one fixed message whatever the path is.
  struct Row {
    const char* name;
    std::string input;
    std::string icon;
    RunError error;
    std::string found;
  } rows[] = {
      {"input is a pipe", Path("pipe.txt"), "", RunError::kInputNotFound, "a pipe (FIFO)"},
      {"input is a device", "/dev/zero", "", RunError::kInputNotFound, "a character device"},
      {"input is a folder", m_dir.string(), "", RunError::kInputNotFound, "a folder"},
      {"icon is a pipe", "", Path("pipe.txt"), RunError::kBadIcon, ""},
      {"icon is a device", "", "/dev/zero", RunError::kBadIcon, ""},
  };
  // The folder is not emptied between rows, because the pipe made above serves several of them.
  for (const Row& row : rows) {
    Settings settings = CodeListSettings();
    if (!row.input.empty()) {
      settings.input_path = row.input;
      // A default output path would lie beside the input, for example under /dev. Naming one in
      // the scratch folder keeps a stray output where Names() can see it.
      settings.output_path = Path("out.mxd");
    }
    if (!row.icon.empty()) settings.icon_path = row.icon;
    const std::vector<std::string> before = Names();
    const RunResult result = cheatsmith::RunSteps(settings);
    EXPECT_EQ(result.error, row.error) << row.name;
    if (row.error == RunError::kInputNotFound) {
      EXPECT_EQ(result.message, std::string(INPUT_NOT_READ_TEXT) + row.input +
                                    ": expected a regular file, found " + row.found)
          << row.name;
    } else {
      EXPECT_EQ(result.message, BAD_BMP_TEXT) << row.name;
    }
    EXPECT_EQ(Names(), before) << row.name;
  }
}

TEST_F(RunSteps, RefusesAnInputOver64MiB) {
  Settings settings = CodeListSettings();
  // Growing the file by resizing fills it with zeros without a 64 MiB buffer in the test. The size
  // is one byte past the limit, the smallest that must be refused.
  std::filesystem::resize_file(settings.input_path, MAX_INPUT_FILE_SIZE + 1);
  const RunResult result = cheatsmith::RunSteps(settings);
  EXPECT_EQ(result.error, RunError::kInputTooLarge);
  EXPECT_EQ(result.message, INPUT_TOO_LARGE_TEXT);
}

} // namespace
} // namespace cheatsmith
