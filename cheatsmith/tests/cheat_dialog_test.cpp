#include "cheatsmith/app/cheat_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "cheatsmith/app/dialog_ids.h"
#include "cheatsmith/app/up_down_control.h"
#include "cheatsmith/tests/window_test_support.h"

// Leaks inside the system's font library, seen whenever Qt lays out text,
// are none of ours. (Read by LeakSanitizer when the tests run under it.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace cheatsmith {
namespace {

using platform::ShownInteraction;
using test::Check;
using test::Click;
using test::Edit;
using test::Type;

// GoogleTest builds a new fixture for each test, so settings and recorded interactions start fresh
// there. Rows looped over inside one test share them, which is why the loops reset m_settings
// themselves.
class CheatDialogTest : public ::testing::Test {
protected:
  // Qt aborts when a widget is built before its application object exists, so this has to come
  // before the first Open.
  static void SetUpTestSuite() { test::EnsureApplication(); }

  // Set m_settings before calling this, since the tests expect the fields to show what it holds at
  // opening. A second call builds the new dialog first and then destroys the old one, so a
  // reference returned earlier is dangling from then on.
  CheatDialog& Open() {
    m_dialog = std::make_unique<CheatDialog>(m_settings, m_ui);
    m_dialog->show();
    return *m_dialog;
  }

  Settings m_settings;
  platform::ScriptedInteractions m_ui;
  // Declared last so that it is destroyed first, while the settings and interactions handed to the
  // dialog still exist.
  std::unique_ptr<CheatDialog> m_dialog;
};

TEST_F(CheatDialogTest, OpensWithTheSettings) {
  m_settings.input_path = "/tmp/in.txt";
  m_settings.output_path = "!";
  m_settings.icon_path = "icon.bmp";
  m_settings.comment = "ゲーム";
  m_settings.block_size = 3;
  m_settings.discompile = m_settings.autosize = true;
  CheatDialog& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), "cheatsmith");
  EXPECT_EQ(Edit(dialog, IDC_INPUT)->text(), "/tmp/in.txt");
  EXPECT_EQ(Edit(dialog, IDC_OUTPUT)->text(), "!");
  EXPECT_EQ(Edit(dialog, IDC_ICON)->text(), "icon.bmp");
  EXPECT_EQ(Edit(dialog, IDC_COMMENT)->text(), "ゲーム");
  EXPECT_EQ(Edit(dialog, IDC_BLOCK_SIZE)->text(), "3");
  // nonheader and readonly were left at their defaults, so these two boxes must be clear while the
  // two set above are ticked. A box wired to the wrong setting shows up here.
  EXPECT_FALSE(Check(dialog, IDC_NONHEADER)->isChecked());
  EXPECT_TRUE(Check(dialog, IDC_DISCOMPILE)->isChecked());
  EXPECT_FALSE(Check(dialog, IDC_READONLY)->isChecked());
  EXPECT_TRUE(Check(dialog, IDC_AUTOSIZE)->isChecked());
  // A read-only run's block size of 32 shows as the control's highest.
  m_settings.block_size = 32;
  // This Open destroys the first dialog, so the reference above must not be used past this point.
  EXPECT_EQ(Edit(Open(), IDC_BLOCK_SIZE)->text(), "15");
}

TEST_F(CheatDialogTest, RowsLineUpAndNothingIsCut) {
  m_settings.comment = "ゲームのタイトル";
  CheatDialog& dialog = Open();
  // A widget's geometry is in its parent's coordinates, so these comparisons mean something only
  // while the controls compared share one parent.
  const QRect input = Edit(dialog, IDC_INPUT)->geometry();
  // The path, comment and block size fields start in one column; the path
  // and comment fields end in one too, and the browse buttons stand beside them.
  for (const int id : {IDC_OUTPUT, IDC_ICON, IDC_COMMENT, IDC_BLOCK_SIZE}) {
    EXPECT_EQ(Edit(dialog, id)->x(), input.x()) << id;
  }
  for (const int id : {IDC_OUTPUT, IDC_ICON, IDC_COMMENT}) {
    EXPECT_EQ(Edit(dialog, id)->geometry().right(), input.right()) << id;
  }
  const int browse_x = dialog.Control(IDC_INPUT_BROWSE)->x();
  EXPECT_GT(browse_x, input.right());
  for (const int id : {IDC_OUTPUT_BROWSE, IDC_ICON_BROWSE})
    EXPECT_EQ(dialog.Control(id)->x(), browse_x) << id;
  // QRect::right() is the last column inside the rectangle, x + width - 1, so + 1 means the arrows
  // touch the field with neither gap nor overlap.
  EXPECT_EQ(dialog.Control(IDC_BLOCK_SPIN)->x(), Edit(dialog, IDC_BLOCK_SIZE)->geometry().right() + 1);

  // Every label ends at one right edge, left of the fields, shows its whole
  // text and sits on its field's row.
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  // One label for each of the five fields checked below. It is an ASSERT because labels.front() is
  // dereferenced next, which an empty list would not allow.
  ASSERT_EQ(labels.size(), 5);
  for (const QLabel* label : labels) {
    const std::string text = label->text().toStdString();
    EXPECT_EQ(label->geometry().right(), labels.front()->geometry().right()) << text;
    EXPECT_LT(label->geometry().right(), input.x()) << text;
    // sizeHint is the room the text wants in the current font; a narrower label would cut it.
    EXPECT_GE(label->width(), label->sizeHint().width()) << text;
    EXPECT_EQ(label->alignment() & Qt::AlignRight, Qt::AlignRight) << text;
  }
  for (const int id : {IDC_INPUT, IDC_OUTPUT, IDC_ICON, IDC_COMMENT, IDC_BLOCK_SIZE}) {
    const QWidget* field = dialog.Control(id);
    const QPoint centre = field->geometry().center();
    // The centres must match to the pixel, and QRect::center rounds down: a field at y 10 with
    // height 20 has its centre at 19, one with height 21 at 20. Changing the height of a field or
    // label alone can therefore fail this check.
    const bool has_label = std::ranges::any_of(labels, [&](const QLabel* label) {
      return label->geometry().center().y() == centre.y() && label->x() < field->x();
    });
    EXPECT_TRUE(has_label) << id;
  }
  // Nothing reaches past the dialog.
  for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
  }
}

TEST_F(CheatDialogTest, TabOrderFollowsTheLayout) {
  CheatDialog& dialog = Open();
  // Object names are the control ids as text. OK comes first because the walk starts there, not
  // because it has the focus at opening.
  const QStringList expected = {"1",    "2",    "1001", "1002", "1003", "1004", "1006", "1008",
                                "1009", "1005", "1010", "1011", "1007", "1013", "1014"};
  QStringList order;
  QWidget* widget = dialog.Control(IDC_OK);
  // The focus chain is a ring that also holds widgets Tab skips, so those are filtered out and the
  // walk ends on coming back to OK. The limit of 30, twice the expected 15, ends it if the chain
  // loops without passing OK again.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != dialog.Control(IDC_OK) && order.size() < 30);
  EXPECT_EQ(order, expected);
}

TEST_F(CheatDialogTest, OpensInTheInputFieldAndOnlyOkRuns) {
  // The first key a user presses lands where the dialog puts the focus; in
  // a field or on a check box neither Enter nor Space ends the dialog.
  constexpr int STAYS_OPEN = -1;
  // STAYS_OPEN is a marker for these rows and not a dialog result, so it is compared with
  // visibility and never with result().
  struct Row {
    const char* name;
    int focus; // 0: where the dialog put it
    Qt::Key key;
    int result;
  } rows[] = {
      {"Enter in the first field", 0, Qt::Key_Return, STAYS_OPEN},
      {"keypad Enter in the first field", 0, Qt::Key_Enter, STAYS_OPEN},
      {"Space in the first field", 0, Qt::Key_Space, STAYS_OPEN},
      {"Enter in the comment", IDC_COMMENT, Qt::Key_Return, STAYS_OPEN},
      {"Enter on a check box", IDC_NONHEADER, Qt::Key_Return, STAYS_OPEN},
      {"Enter on OK", IDC_OK, Qt::Key_Return, DIALOG_RESULT_RUN},
      {"Space on OK", IDC_OK, Qt::Key_Space, DIALOG_RESULT_RUN},
      {"Enter on Cancel", IDC_CANCEL, Qt::Key_Return, DIALOG_RESULT_END},
  };
  for (const Row& row : rows) {
    m_settings = {};
    m_settings.input_path = "codes.txt";
    CheatDialog& dialog = Open();
    // Checked before the row moves the focus, because the rows with focus 0 rely on it.
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(IDC_INPUT)) << row.name;
    if (row.focus != 0) dialog.Control(row.focus)->setFocus();
    // Qt passes a key that the focused widget ignores on to its parents, so this also exercises
    // what the dialog itself does with Enter, where a plain QDialog would press its default
    // button.
    QTest::keyClick(dialog.focusWidget(), row.key);
    EXPECT_EQ(dialog.isVisible(), row.result == STAYS_OPEN) << row.name;
    if (row.result != STAYS_OPEN) {
      EXPECT_EQ(dialog.result(), row.result) << row.name;
    }
  }
}

TEST_F(CheatDialogTest, OkReadsEveryField) {
  // Surrounding blanks are dropped, so " 12 " gives 12. A typed 20 is kept although the arrows
  // stop at 15. Text that is no number, an empty field and 4294967296, one more than 32 bits hold,
  // all give 0. With autosize ticked the typed 3 gives way to 15.
  struct Row {
    const char* block_text;
    bool autosize;
    uint32_t block_size;
  } rows[] = {
      {"7", false, 7},   {" 12 ", false, 12}, {"20", false, 20},        {"0", false, 0},
      {"abc", false, 0}, {"", false, 0},      {"4294967296", false, 0}, {"3", true, 15},
  };
  for (const Row& row : rows) {
    // Besides clearing the last row's values this unticks the boxes. The clicks below toggle, so
    // they tick a box only if it starts clear.
    m_settings = {};
    CheatDialog& dialog = Open();
    Type(dialog, IDC_INPUT, "in put.txt");
    Type(dialog, IDC_OUTPUT, "/tmp/out.mxd");
    Type(dialog, IDC_ICON, "アイコン.bmp");
    Type(dialog, IDC_COMMENT, "テスト 1");
    Edit(dialog, IDC_BLOCK_SIZE)->setText(row.block_text);
    for (int id : {IDC_NONHEADER, IDC_READONLY}) Click(dialog, id);
    if (row.autosize) Click(dialog, IDC_AUTOSIZE);
    Click(dialog, IDC_OK);
    EXPECT_FALSE(dialog.isVisible()) << row.block_text;
    EXPECT_EQ(dialog.result(), DIALOG_RESULT_RUN) << row.block_text;
    // All the other settings are checked in each row too, so a block size that cannot be read must
    // not keep the remaining fields from being stored.
    EXPECT_EQ(m_settings.input_path, "in put.txt") << row.block_text;
    EXPECT_EQ(m_settings.output_path, "/tmp/out.mxd") << row.block_text;
    EXPECT_EQ(m_settings.icon_path, "アイコン.bmp") << row.block_text;
    EXPECT_EQ(m_settings.comment, "テスト 1") << row.block_text;
    EXPECT_TRUE(m_settings.nonheader && m_settings.readonly && !m_settings.discompile) << row.block_text;
    EXPECT_EQ(m_settings.autosize, row.autosize) << row.block_text;
    EXPECT_EQ(m_settings.block_size, row.block_size) << row.block_text;
  }
}

TEST_F(CheatDialogTest, CancelAndClosingEndWithoutReadingFields) {
  // The three ways out are the Cancel button, closing the window and the Escape key, and they must
  // give the same result.
  const std::function<void(CheatDialog&)> ways[] = {
      [](CheatDialog& d) { Click(d, IDC_CANCEL); },
      [](CheatDialog& d) { d.close(); },
      [](CheatDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
  };
  for (const auto& end : ways) {
    m_settings = {};
    CheatDialog& dialog = Open();
    // The typed text differs from the empty path set above, so the last check in the loop can tell
    // a field that was read from one that was not.
    Type(dialog, IDC_INPUT, "typed.txt");
    end(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), DIALOG_RESULT_END);
    EXPECT_EQ(m_settings.input_path, "");
  }
}

TEST_F(CheatDialogTest, BrowseButtonsAskForFilesAndShowTheSetting) {
  struct Row {
    int button;
    int field;
    // A pointer to member lets one loop body set and check a different path for each button.
    std::string Settings::*setting;
    const char* title;
    bool save, must_exist, overwrite_prompt;
  } rows[] = {
      {IDC_INPUT_BROWSE, IDC_INPUT, &Settings::input_path, "Infile", false, true, false},
      {IDC_OUTPUT_BROWSE, IDC_OUTPUT, &Settings::output_path, "Outfile", true, false, true},
      {IDC_ICON_BROWSE, IDC_ICON, &Settings::icon_path, "Bmpfile", false, true, false},
  };
  for (const Row& row : rows) {
    m_settings = {};
    // Setting and field are given different texts on purpose: the chooser must propose "old", the
    // setting, and not "typed".
    m_settings.*row.setting = "old";
    CheatDialog& dialog = Open();
    // A chosen file replaces the setting and whatever was typed.
    Type(dialog, row.field, "typed");
    // The record is shared by all rows, so without this Shown()[0] would be the request of an
    // earlier row.
    m_ui.ClearShown();
    // Click returns only after the chooser has been answered, so the reply has to be waiting
    // already.
    m_ui.QueueFile("/data/chosen.file");
    Click(dialog, row.button);
    ASSERT_EQ(m_ui.Shown().size(), 1u) << row.title;
    const ShownInteraction& shown = m_ui.Shown()[0];
    EXPECT_EQ(shown.kind, ShownInteraction::Kind::FileChooser) << row.title;
    EXPECT_EQ(shown.request.title, row.title);
    EXPECT_EQ(shown.request.save, row.save) << row.title;
    EXPECT_EQ(shown.request.must_exist, row.must_exist) << row.title;
    EXPECT_EQ(shown.request.overwrite_prompt, row.overwrite_prompt) << row.title;
    EXPECT_EQ(shown.request.proposed_name, "old") << row.title;
    ASSERT_EQ(shown.request.filters.size(), 1u) << row.title;
    EXPECT_EQ(shown.request.filters[0].text, "ALL FILES(*.*)") << row.title;
    EXPECT_EQ(shown.request.filters[0].pattern, "*.*") << row.title;
    EXPECT_TRUE(shown.had_owner) << row.title;
    EXPECT_EQ(m_settings.*row.setting, "/data/chosen.file") << row.title;
    EXPECT_EQ(Edit(dialog, row.field)->text(), "/data/chosen.file") << row.title;
    // A cancelled chooser puts the setting back into the field.
    Type(dialog, row.field, "typed again");
    // No value stands for a cancelled chooser. The setting still holds the file chosen above, so
    // that path must return to the field instead of "typed again".
    m_ui.QueueFile(std::nullopt);
    Click(dialog, row.button);
    EXPECT_EQ(Edit(dialog, row.field)->text(), "/data/chosen.file") << row.title;
  }
}

TEST_F(CheatDialogTest, ImportFillsTheInputWithTheConvertedList) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cheatsmith_import_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "Pixel Racer (USA).cht").string();
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the import reads it.
  std::ofstream(source) << "cheats = 1\ncheat0_desc = \"Infinite time\"\ncheat0_code = \"80045678+0063\"\n";
  m_settings.input_path = "old.txt";
  CheatDialog& dialog = Open();
  m_ui.ClearShown();
  // The import asks twice, first for the file and then with a message giving the summary, so a
  // reply is queued for each in that order.
  m_ui.QueueFile(source);
  m_ui.QueueAnswer(platform::Answer::Ok);
  Click(dialog, IDC_IMPORT);
  ASSERT_EQ(m_ui.Shown().size(), 2u);
  EXPECT_EQ(m_ui.Shown()[0].request.title, "Import cheat database");
  EXPECT_TRUE(m_ui.Shown()[0].request.must_exist);
  // The list is written beside the database under the same name, with .cht replaced by .txt.
  const std::string list = (folder / "Pixel Racer (USA).txt").string();
  EXPECT_EQ(m_ui.Shown()[1].text, "1 cheat, none left out\ncode list written to " + list);
  EXPECT_EQ(Edit(dialog, IDC_INPUT)->text().toStdString(), list);
  EXPECT_EQ(m_settings.input_path, list);
  EXPECT_TRUE(std::filesystem::exists(list));
  // Cancelled: nothing changes.
  m_ui.ClearShown();
  m_ui.QueueFile(std::nullopt);
  Click(dialog, IDC_IMPORT);
  // One interaction only: after a cancelled chooser no summary message may follow.
  EXPECT_EQ(m_ui.Shown().size(), 1u);
  EXPECT_EQ(Edit(dialog, IDC_INPUT)->text().toStdString(), list);
  std::filesystem::remove_all(folder);
}

TEST_F(CheatDialogTest, UpDownStaysWithinOneToFifteen) {
  // A number in the field wins over the control's own position: opened with 2 and typed 9, one
  // step up gives 10. The result is then held to the range, so a typed 20 going up gives 15 and a
  // typed 0 going down gives 1. With "abc" the control falls back on its position, 5, and shows 6.
  struct Row {
    const char* name;
    int start;              // block size the dialog opens with
    const char* typed;      // then typed into the field (nullptr: nothing)
    std::vector<int> steps; // +1 up, -1 down; 2 and -2 are the Up and Down keys
    const char* shown;
  } rows[] = {
      {"up", 1, nullptr, {1, 1}, "3"},
      {"down at 1", 1, nullptr, {-1, -1}, "1"},
      {"up at 15", 14, nullptr, {1, 1, 1}, "15"},
      {"from a typed number", 2, "9", {1}, "10"},
      {"from a typed number past the range", 2, "20", {1}, "15"},
      {"from a typed 0", 5, "0", {-1}, "1"},
      {"from text: its own position", 5, "abc", {1}, "6"},
      {"arrow keys in the field", 4, nullptr, {2, 2, -2}, "5"},
  };
  for (const Row& row : rows) {
    m_settings = {};
    m_settings.block_size = static_cast<uint32_t>(row.start);
    CheatDialog& dialog = Open();
    // The cast is unchecked, so the control with this id has to be an UpDownControl.
    auto* spin = static_cast<UpDownControl*>(dialog.Control(IDC_BLOCK_SPIN));
    QLineEdit* field = Edit(dialog, IDC_BLOCK_SIZE);
    if (row.typed) field->setText(row.typed);
    for (int step : row.steps) {
      if (step == 1) QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
      if (step == -1) QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
      // The arrow keys are sent to the text field and not to the control, so the field must hand
      // them on: 4 goes to 5, 6 and back to 5.
      if (step == 2) QTest::keyClick(field, Qt::Key_Up);
      if (step == -2) QTest::keyClick(field, Qt::Key_Down);
    }
    EXPECT_EQ(field->text(), row.shown) << row.name;
  }
}

} // namespace
} // namespace cheatsmith
