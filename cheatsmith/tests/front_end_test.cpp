/*
 * Drives RunFrontEnd inside the test process, with a DialogHost in place of a user. A test queues
 * actions for the dialogs and answers for the message boxes, then calls RunFrontEnd, which uses
 * them up in order. Afterwards it checks the status, the boxes shown and the files in the scratch
 * folder. The queues must be filled before the call, since dialogs and boxes come up during it.
 * RunFrontEnd also changes the settings it is given, and some tests rely on that.
 */
#include "cheatsmith/app/front_end.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/messages.h"
#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/tests/test_files.h"
#include "cheatsmith/tests/window_test_support.h"

namespace cheatsmith {
namespace {

using platform::Answer;
using platform::Buttons;
using test::Check;
using test::Click;
using test::Edit;
using test::ToBytes;
using test::Type;
using test::WriteBytes;

// Gives a box in the form BoxTexts() reports it: caption, a bar, then text.
std::string Box(std::string_view text) { return std::string(CAPTION_TEXT) + "|" + std::string(text); }

class FrontEnd : public test::ScratchFolder {
protected:
  // Qt needs its application object before any widget is made, so it is set up ahead of the
  // suite's first test.
  static void SetUpTestSuite() { test::EnsureApplication(); }
  void SetUp() override {
    ScratchFolder::SetUp();
    WriteBytes(Path("codes.txt"), ToBytes(test::CODE_LIST));
  }
  QString Q(std::string_view name) const { return QString::fromStdString(Path(name)); }
};

TEST_F(FrontEnd, UsageShowsItsBoxAndTouchesNothing) {
  test::DialogHost host;
  Settings settings;
  // The input and run_at_once would be enough for a run; the usage request must win over both.
  settings.show_usage = true;
  settings.run_at_once = true;
  settings.input_path = Path("codes.txt");
  host.Ui().QueueAnswer(Answer::Ok);
  EXPECT_EQ(RunFrontEnd(settings, host), 0);
  EXPECT_EQ(host.Ui().BoxTexts(), std::vector<std::string>{Box(USAGE_TEXT)});
  EXPECT_EQ(host.Ui().Shown()[0].buttons, Buttons::Ok);
  EXPECT_FALSE(host.Ui().Shown()[0].had_owner);
  EXPECT_EQ(Names(), std::vector<std::string>{"codes.txt"});
}

TEST_F(FrontEnd, RunAtOnceSkipsTheDialogAndFailsWithOkAlone) {
  test::DialogHost host;
  Settings settings;
  settings.run_at_once = true;
  settings.input_path = Path("codes.txt");
  EXPECT_EQ(RunFrontEnd(settings, host), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"codes.mxd", "codes.txt"}));

  settings.input_path = Path("none.txt");
  host.Ui().QueueAnswer(Answer::Ok);
  EXPECT_EQ(RunFrontEnd(settings, host), EXIT_RUN_FAILED);
  // One text for two runs: the first, successful run showed no box.
  EXPECT_EQ(host.Ui().BoxTexts(), std::vector<std::string>{Box(FILE_NOT_FOUND_TEXT)});
  EXPECT_EQ(host.Ui().Shown()[0].buttons, Buttons::Ok);
  EXPECT_EQ(host.DialogsShown(), 0);
}

TEST_F(FrontEnd, CancelInTheDialogEndsWithoutARun) {
  test::DialogHost host;
  Settings settings;
  settings.input_path = Path("codes.txt");
  // Cancel in the dialog counts as a normal end with status 0, unlike Cancel in an error box.
  host.Queue([](CheatDialog& d) { Click(d, IDC_CANCEL); });
  EXPECT_EQ(RunFrontEnd(settings, host), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"codes.txt"});
}

TEST_F(FrontEnd, DialogRunWritesTheFileItShows) {
  test::DialogHost host;
  Settings settings;
  settings.input_path = Path("codes.txt");
  host.Queue([this](CheatDialog& d) {
    Type(d, IDC_OUTPUT, Q("out.bin"));
    Click(d, IDC_NONHEADER);
    Click(d, IDC_OK);
  });
  EXPECT_EQ(RunFrontEnd(settings, host), 0);
  // A nonheader file should equal the plain compiler result, with no offset, no block size and no
  // limit check.
  const CompileResult bare =
      CompileCodeList(ToBytes(test::CODE_LIST), {.code_offset = 0, .block_size = 0, .limit_check = false});
  EXPECT_EQ(test::ReadBytes(Path("out.bin")), bare.code_data);
}

// Each failure shows its text with Retry and Cancel, removes the output, and
// Retry opens the dialog again with the settings as they stand.
TEST_F(FrontEnd, RetryAfterEachErrorKindShowsTheDialogAgain) {
  struct Row {
    const char* name;
    std::function<void(CheatDialog&)> provoke; // before OK
    // When the output cannot be created, the message is the output path itself. It is looked up in
    // the settings after the run.
    std::string text;                          // empty: the output path
  } rows[] = {
      {"input missing", [this](CheatDialog& d) { Type(d, IDC_INPUT, Q("none.txt")); },
       std::string(FILE_NOT_FOUND_TEXT)},
      {"output not created", [this](CheatDialog& d) { Type(d, IDC_OUTPUT, Q("no/out.mxd")); }, ""},
      {"bad icon", [this](CheatDialog& d) { Type(d, IDC_ICON, Q("codes.txt")); }, std::string(BAD_BMP_TEXT)},
      {"syntax error", [this](CheatDialog& d) { Type(d, IDC_INPUT, Q("bad.txt")); }, SyntaxErrorMessage(2)},
      {"block size 0", [](CheatDialog& d) { Edit(d, IDC_BLOCK_SIZE)->setText("0"); },
       std::string(BLOCK_SIZE_TEXT)},
      {"block size text", [](CheatDialog& d) { Edit(d, IDC_BLOCK_SIZE)->setText("x"); },
       std::string(BLOCK_SIZE_TEXT)},
      {"not a data file", [](CheatDialog& d) { Click(d, IDC_DISCOMPILE); }, std::string(NOT_DATA_FILE_TEXT)},
      {"readonly with nonheader",
       [](CheatDialog& d) {
         // Either box alone is allowed; it is the pair that is refused on OK.
         Click(d, IDC_READONLY);
         Click(d, IDC_NONHEADER);
       },
       std::string(READONLY_NONHEADER_TEXT)},
      {"comment without Shift-JIS form", [](CheatDialog& d) { Type(d, IDC_COMMENT, "\U0001F600"); },
       std::string(COMMENT_NOT_SHIFT_JIS_TEXT)},
  };
  WriteBytes(Path("bad.txt"), ToBytes("\"G\"\n.x\n"));
  for (const Row& row : rows) {
    test::DialogHost host;
    // Host and settings are new for each row, because a run writes into the settings and an
    // earlier row's output name would carry over.
    Settings settings;
    settings.input_path = Path("codes.txt");
    QString input_shown, output_shown;
    // The first dialog makes the error and notes the input text before OK. The strings are
    // captured by reference and live outside the lambdas, so the second dialog and the checks
    // after the run can read them.
    host.Queue([&](CheatDialog& d) {
      row.provoke(d);
      input_shown = Edit(d, IDC_INPUT)->text();
      Click(d, IDC_OK);
    });
    host.Ui().QueueAnswer(Answer::Retry);
    host.Queue([&](CheatDialog& d) {
      EXPECT_EQ(Edit(d, IDC_INPUT)->text(), input_shown) << row.name;
      output_shown = Edit(d, IDC_OUTPUT)->text();
      Click(d, IDC_CANCEL);
    });
    // The status is 0 although a run failed: after Retry, the second dialog was cancelled, and
    // that decides the result.
    EXPECT_EQ(RunFrontEnd(settings, host), 0) << row.name;
    EXPECT_EQ(host.DialogsShown(), 2) << row.name;
    const std::string text = row.text.empty() ? settings.output_path : row.text;
    EXPECT_EQ(host.Ui().BoxTexts(), std::vector<std::string>{Box(text)}) << row.name;
    // Stops before Shown()[0] is read from an empty list.
    ASSERT_FALSE(host.Ui().Shown().empty()) << row.name;
    EXPECT_EQ(host.Ui().Shown()[0].buttons, Buttons::RetryCancel) << row.name;
    // The derived output name is a setting now, shown on Retry.
    EXPECT_EQ(output_shown.toStdString(), settings.output_path) << row.name;
    // Neither a codes.mxd nor any other partial output may be left.
    EXPECT_EQ(Names(), (std::vector<std::string>{"bad.txt", "codes.txt"})) << row.name;
  }
}

TEST_F(FrontEnd, CancelInTheErrorBoxEndsAsAFailure) {
  test::DialogHost host;
  Settings settings;
  settings.input_path = Path("none.txt");
  host.Queue([](CheatDialog& d) { Click(d, IDC_OK); });
  host.Ui().QueueAnswer(Answer::Cancel);
  // Cancel here answers the error box, so the failure stands as the status and no second dialog
  // opens.
  EXPECT_EQ(RunFrontEnd(settings, host), EXIT_RUN_FAILED);
  EXPECT_EQ(host.DialogsShown(), 1);
}

TEST_F(FrontEnd, ReadOnlyRunLeavesAutosizeCheckedOnRetry) {
  WriteBytes(Path("bad.txt"), ToBytes("1 2\n"));
  test::DialogHost host;
  Settings settings;
  settings.input_path = Path("bad.txt");
  host.Queue([](CheatDialog& d) {
    EXPECT_FALSE(Check(d, IDC_AUTOSIZE)->isChecked());
    Click(d, IDC_READONLY);
    Click(d, IDC_OK);
  });
  host.Ui().QueueAnswer(Answer::Retry);
  host.Queue([this](CheatDialog& d) {
    // Read-only turned autosize on and raised the block size to 15 during the failed run, and the
    // reopened dialog shows both.
    EXPECT_TRUE(Check(d, IDC_AUTOSIZE)->isChecked());
    EXPECT_TRUE(Check(d, IDC_READONLY)->isChecked());
    EXPECT_EQ(Edit(d, IDC_BLOCK_SIZE)->text(), "15");
    Type(d, IDC_INPUT, Q("codes.txt"));
    // The output name derived from bad.txt is still in the settings. Typing ! has it derived
    // again, from codes.txt, which gives the codes.mxd checked below.
    Type(d, IDC_OUTPUT, "!");
    Click(d, IDC_OK);
  });
  EXPECT_EQ(RunFrontEnd(settings, host), 0);
  EXPECT_EQ(host.Ui().BoxTexts(), std::vector<std::string>{Box(SyntaxErrorMessage(1))});
  EXPECT_TRUE(std::filesystem::exists(Path("codes.mxd")));
}

} // namespace
} // namespace cheatsmith
