/*
 * Checks two ways of putting questions to the user: a scripted one that answers from what the test
 * queued, and a Qt one that shows real dialogs. The scripted tests queue first, then ask, then
 * read back what was shown. The Qt calls do not return until their dialog closes, so each test
 * sets a zero-delay timer beforehand; its callback runs in the dialog's own event loop and
 * presses, accepts or closes it.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/qt_interactions.h"
#include "platform/scripted_interactions.h"
#include "test_app.h"

namespace {

using platform::Answer;
using platform::Buttons;

TEST(ScriptedInteractions, RecordsAndAnswersInOrder) {
  platform::ScriptedInteractions ui;
  ui.QueueAnswer(Answer::No);
  ui.QueueFile("/tmp/out.bmp");
  ui.QueueAnswer(Answer::Retry);
  // An empty file stands for a chooser the user cancelled. It still has to be queued, or the
  // second ChooseFile would count as unexpected.
  ui.QueueFile(std::nullopt);
  EXPECT_EQ(ui.MessageBox(nullptr, "wordpeek v0.02E", "セーブしてもよろしいですか？", Buttons::YesNo),
            Answer::No);
  platform::FileRequest request;
  request.save = true;
  request.title = "Save Picture";
  EXPECT_EQ(ui.ChooseFile(nullptr, request), "/tmp/out.bmp");
  EXPECT_EQ(ui.MessageBox(nullptr, "c", "t", Buttons::RetryCancel), Answer::Retry);
  EXPECT_EQ(ui.ChooseFile(nullptr, request), std::nullopt);
  EXPECT_EQ(ui.Pending(), 0u);
  ASSERT_EQ(ui.Shown().size(), 4u);
  EXPECT_EQ(ui.Shown()[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui.Shown()[1].kind, platform::ShownInteraction::Kind::FileChooser);
  EXPECT_TRUE(ui.Shown()[1].request.save);
  // Only message boxes appear here, as caption|text: four interactions were shown but two texts
  // are listed.
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"wordpeek v0.02E|セーブしてもよろしいですか？", "c|t"}));
}

TEST(ScriptedInteractions, UnexpectedInteractionsFailTheTestAndAnswerCautiously) {
  // Starts as Ok, so the Cancel expected after the first block must have come from the box.
  Answer answer = Answer::Ok;
  // The macro wants exactly one failure containing the given text. The object lives inside the
  // block so that anything its destructor reports is caught as well.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::ScriptedInteractions ui;
        answer = ui.MessageBox(nullptr, "cardvault", "Overwrite?", Buttons::OkCancel);
      },
      "unexpected message box [OK+Cancel] \"cardvault\": \"Overwrite?\"");
  EXPECT_EQ(answer, Answer::Cancel);
  // The refused answer must also leave the queue: left there, it would be reported as never asked
  // for, and two failures would fail this check.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::ScriptedInteractions ui;
        ui.QueueAnswer(Answer::Yes); // not offered by OK+Cancel
        answer = ui.MessageBox(nullptr, "cardvault", "Delete?", Buttons::OkCancel);
      },
      "not offered");
  EXPECT_EQ(answer, Answer::Cancel);
  // A queued answer must not serve a file chooser. The message box afterwards uses it up, so that
  // the chooser stays the only failure.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::ScriptedInteractions ui;
        ui.QueueAnswer(Answer::Ok);
        EXPECT_EQ(ui.ChooseFile(nullptr, {}), std::nullopt);
        ui.MessageBox(nullptr, "x", "y", Buttons::Ok);
      },
      "unexpected file chooser");
  // Nothing is asked in this block; the leftover answer comes to light when the object is
  // destroyed.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::ScriptedInteractions ui;
        ui.QueueAnswer(Answer::Yes);
      },
      "never asked for");
}

// Presses `button` of the message box that the next exec() shows.
void PressWhenShown(QMessageBox::StandardButton button) {
  // Call this before opening the box: the timer fires only once an event loop runs, which is the
  // one inside exec(), and by then the box is the active modal widget.
  QTimer::singleShot(0, [button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(button), nullptr);
    box->button(button)->click();
  });
}

TEST(QtInteractions, MessageBoxButtonsGiveTheirAnswers) {
  platform_test::TestApp();
  struct Row {
    Buttons buttons;
    QMessageBox::StandardButton press;
    Answer answer;
  };
  constexpr Row rows[] = {
      {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
      {Buttons::OkCancel, QMessageBox::Ok, Answer::Ok},
      {Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
      {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
      {Buttons::YesNo, QMessageBox::No, Answer::No},
      {Buttons::RetryCancel, QMessageBox::Retry, Answer::Retry},
      {Buttons::RetryCancel, QMessageBox::Cancel, Answer::Cancel},
  };
  platform::QtInteractions ui;
  for (const Row& row : rows) {
    PressWhenShown(row.press);
    EXPECT_EQ(ui.MessageBox(nullptr, "caption", "text", row.buttons), row.answer) << int(row.press);
  }
  // Closing the box without a button takes the cautious answer.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  // There is no Cancel among these buttons, so No is the cautious one.
  EXPECT_EQ(ui.MessageBox(nullptr, "caption", "text", Buttons::YesNo), Answer::No);
}

TEST(QtInteractions, FileChooserOffersFiltersInOrderAndAppliesTheDefaultExtension) {
  platform_test::TestApp();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chooser";
  std::filesystem::create_directories(dir);
  platform::FileRequest request;
  request.save = true;
  request.title = "Save Picture";
  request.filters = {{"BMP FILE(*.BMP)", "*.BMP;*.bmp"}, {"ALL FILES(*.*)", "*.*"}};
  // The name has no extension, so the default one is added: "shot" comes back as "shot.BMP".
  request.proposed_name = (dir / "shot").string();
  request.default_extension = "BMP";
  request.overwrite_prompt = true;
  // Filled in by the callback while the dialog exists and compared after ChooseFile has returned.
  QStringList offered;
  QString title;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    offered = dialog->nameFilters();
    // accept() is protected in QFileDialog, but as a slot it can be called by name.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  platform::QtInteractions ui;
  EXPECT_EQ(ui.ChooseFile(nullptr, request), (dir / "shot.BMP").string());
  EXPECT_EQ(title, "Save Picture");
  // The semicolon between patterns becomes a space, while a pattern inside the caption stays as it
  // is. "*.*" turns into "*", which also matches names without a dot.
  EXPECT_EQ(offered, (QStringList{"BMP FILE(*.BMP) (*.BMP *.bmp)", "ALL FILES(*.*) (*)"}));

  // An open chooser that must find an existing file; Cancel gives nothing.
  request = {};
  request.title = "Open";
  request.must_exist = true;
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(ui.ChooseFile(nullptr, request), std::nullopt);
}

TEST(QtInteractions, FileChooserColumnsShowTheirWholeText) {
  platform_test::TestApp();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chooser_columns";
  // Clears what an earlier run left, including column widths saved in the settings folder.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "settings");
  // The chooser as it first opens: column widths that a chooser saved in an
  // earlier run are kept in a settings folder of this test's own.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString((dir / "settings").string()));
  // QSettings keeps a path for each format, so both are redirected.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((dir / "settings").string()));
  // A file of 123456 bytes gives the size column some real text to fit.
  std::ofstream(dir / "card.mcd") << std::string(123456, 'x');
  platform::FileRequest request;
  request.title = "Open";
  request.filters = {{"ALL FILES(*.*)", "*.*"}};
  request.proposed_name = (dir / "card.mcd").string();
  // Headings of the columns found too narrow; the first is named if the test fails.
  std::vector<std::string> cut;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    // The folder is listed in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }));
    // Rows can appear before the view has settled; this lets the event loop handle pending work
    // before the widths are measured.
    QTest::qWait(50);
    const QHeaderView* header = view->header();
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTreeView, hence the
    // base class pointer.
    const QAbstractItemView* items = view;
    for (int column = 0; column < header->count(); ++column) {
      // A column must fit both its cells and its heading: with 90 pixels for the widest cell and
      // 60 for the heading, anything under 90 counts as cut.
      const int needed = std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
      if (header->sectionSize(column) < needed)
        cut.push_back(header->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    }
    // Ends the waiting ChooseFile below, which therefore gives no file.
    dialog->reject();
  });
  platform::QtInteractions ui;
  EXPECT_EQ(ui.ChooseFile(nullptr, request), std::nullopt);
  EXPECT_TRUE(cut.empty()) << "cut: " << (cut.empty() ? "" : cut.front());
}

} // namespace
