/*
 * Drives one window through its list keys, menu commands and worker transfer. ScriptedInteractions
 * stands in for the dialogs and RecordingSoundDevice for the sound output. The window asks while
 * it is still handling a key or command, so a test queues the answer or file name before sending
 * it. Results are then read from the list, the status bar, the picture, the clipboard or the
 * recorded requests. Where the sound or the worker is involved, the event loop has to run before
 * the result is checked.
 */
#include "example_window.h"

#include <filesystem>
#include <fstream>

#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "common/menu_items.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/menu_commands.h"
#include "platform/recording_sound_device.h"
#include "platform/scripted_interactions.h"
#include "platform/tests/test_app.h"

namespace {

using platform::Answer;

// Three Shift-JIS words: "せーぶ", "ｱｲｳ", "ABC".
std::vector<std::string> Words() { return {"\x82\xB9\x81\x5B\x82\xD4", "\xB1\xB2\xB3", "ABC"}; }

class ExampleWindowTest : public ::testing::Test {
protected:
  // Members are built in this order: the application must exist before the window, which is a
  // widget. The window keeps references to ui and sound, so both are declared before it and
  // outlive it.
  QApplication& app = platform_test::TestApp();
  platform::ScriptedInteractions ui;
  platform::RecordingSoundDevice sound;
  // The second name after the program becomes the proposed save name, and the space in it has to
  // survive.
  const char* argv[3] = {"example", "first.bin", "/tmp/words out.txt"};
  example::ExampleWindow window{ui, sound, Words(), 3, argv};
};

TEST_F(ExampleWindowTest, ShowsShiftJisWordsAndTheCommandLineName) {
  window.show();
  ASSERT_EQ(window.List()->count(), 3);
  EXPECT_EQ(window.List()->item(0)->text(), "せーぶ");
  EXPECT_EQ(window.List()->item(1)->text(), "ｱｲｳ");
  EXPECT_EQ(window.ProposedName(), "/tmp/words out.txt");
  EXPECT_EQ(window.Status()->Text(1), "ready");
}

TEST_F(ExampleWindowTest, DeleteAsksAndNoKeepsEverything) {
  window.List()->setCurrentRow(2);
  ui.QueueAnswer(Answer::No);
  QTest::keyClick(window.List(), Qt::Key_Delete);
  EXPECT_EQ(window.List()->count(), 3);
  ui.QueueAnswer(Answer::Yes);
  QTest::keyClick(window.List(), Qt::Key_Delete);
  EXPECT_EQ(window.List()->count(), 2);
  // Row 2 of three was deleted, leaving rows 0 and 1, so the selection moves up to 1.
  EXPECT_EQ(window.List()->currentRow(), 1) << "the new last item";
  // Both questions are recorded, the one answered No as well. An entry is the caption, a bar and
  // the text.
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"example v0.01|｢ABC｣を削除しても良いですか？",
                                                     "example v0.01|｢ABC｣を削除しても良いですか？"}));
}

TEST_F(ExampleWindowTest, CopyPutsTheWordsOnTheClipboard) {
  ui.QueueAnswer(Answer::Yes);
  QTest::keyClick(window.List(), Qt::Key_C);
  // The Shift-JIS words arrive as UTF-8, each closed by CR LF, with one more CR after the last.
  EXPECT_EQ(platform::ClipboardTextUtf8(), "せーぶ\r\nｱｲｳ\r\nABC\r\n\r");
  ui.QueueAnswer(Answer::Yes);
  window.Command(example::CMD_COPY);
}

TEST_F(ExampleWindowTest, MenuCheckMarksAndThePopup) {
  window.show();
  // The command flips the setting and its check mark together: on here, and off again when the
  // menu item triggers the same identifier.
  window.Command(example::CMD_SCALED);
  EXPECT_TRUE(window.Picture()->Scaled());
  EXPECT_EQ(common::MenuItemState(window.Menus(), example::CMD_SCALED), common::MENU_CHECKED);
  platform::FindMenuCommand(window.Menus(), example::CMD_SCALED)->trigger(); // as chosen from the menu
  EXPECT_FALSE(window.Picture()->Scaled());
  EXPECT_EQ(common::MenuItemState(window.Menus(), example::CMD_SCALED), 0u);

  // Taken while item 0 exists, because the point is used again below when the list is empty.
  const QPoint at = window.List()->visualItemRect(window.List()->item(0)).center();
  QTest::mousePress(window.List()->viewport(), Qt::RightButton, {}, at);
  QMenu* file = platform::SubmenuAt(window.Menus(), 0);
  EXPECT_TRUE(file->isVisible());
  EXPECT_EQ(common::MenuItemState(window.Menus(), example::CMD_SAVE), 0u);
  // Closed so that the second right press opens the menu afresh, which is when Save is greyed or
  // enabled.
  file->close();
  // With no words left, Save is greyed the next time the menu opens.
  for (int i = 0; i < 3; ++i) {
    ui.QueueAnswer(Answer::Yes);
    QTest::keyClick(window.List(), Qt::Key_Delete);
  }
  EXPECT_EQ(window.List()->count(), 0);
  QTest::keyClick(window.List(), Qt::Key_Delete); // nothing selected: no question
  QTest::mousePress(window.List()->viewport(), Qt::RightButton, {}, at);
  EXPECT_EQ(common::MenuItemState(window.Menus(), example::CMD_SAVE), common::MENU_GREYED);
  file->close();
}

TEST_F(ExampleWindowTest, SaveAndOpenGoThroughTheFileChooser) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "example_window";
  std::filesystem::create_directories(dir);
  const std::string saved = (dir / "words.txt").string();
  ui.QueueFile(saved);
  window.Command(example::CMD_SAVE);
  // Binary mode keeps the CR LF pairs as they are in the file. The words must come back as the
  // same Shift-JIS bytes, without conversion.
  std::ifstream in(saved, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "\x82\xB9\x81\x5B\x82\xD4\r\n\xB1\xB2\xB3\r\nABC\r\n");
  EXPECT_EQ(ui.Shown().back().request.proposed_name, "/tmp/words out.txt");

  // A 1 x 1 BMP file: 14-byte file header, 40-byte info header, one padded row.
  const std::string bmp_path = (dir / "dot.bmp").string();
  const uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1, 0,
                         0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 0,    0,    0,    0, 0, 0,
                         0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0x00, 0x80, 0xFF, 0};
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the window opens it.
  std::ofstream(bmp_path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  ui.QueueFile(bmp_path);
  window.Command(example::CMD_OPEN);
  // BMP stores a pixel as blue, green, red, so the red value is the last of the three in the file.
  EXPECT_EQ(window.Picture()->Picture().pixelColor(0, 0), QColor(0xFF, 0x80, 0x00));
  EXPECT_EQ(window.Status()->Text(1), "1 x 1");

  // A file cut short: a message, the picture unchanged.
  std::ofstream(bmp_path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), 40);
  // 40 bytes end inside the info header, which would run from byte 14 to byte 54.
  ui.QueueFile(bmp_path);
  ui.QueueAnswer(Answer::Ok);
  window.Command(example::CMD_OPEN);
  EXPECT_EQ(ui.BoxTexts().back(), "example v0.01|Not a picture this window can show.");
  EXPECT_EQ(window.Picture()->Picture().width(), 1);
  // Cancel does nothing.
  ui.QueueFile(std::nullopt);
  // No answer is queued for this call, so it has to end without a message box.
  window.Command(example::CMD_OPEN);
}

TEST_F(ExampleWindowTest, PlayQueuesTheSoundAndHearsItBack) {
  QTest::keyClick(window.List(), Qt::Key_Space);
  EXPECT_EQ(window.Status()->Text(1), "playing");
  EXPECT_EQ(sound.OpenedRates(), std::vector<uint32_t>{44100});
  // Asks for far more than is queued, so the buffer runs out; only the 4410 queued ones are
  // recorded as played.
  sound.Play(100000);
  platform::ProcessPendingEvents();
  EXPECT_EQ(sound.Played().size(), 4410u);
  EXPECT_EQ(window.Status()->Text(1), "played");
}

TEST_F(ExampleWindowTest, TransferDrawsTheProgressBarFromTheWorkersCounters) {
  window.show();
  window.transfer_steps_allowed = 2; // 2048 of 8192 bytes, then the worker waits
  window.Command(example::CMD_TRANSFER);
  window.Command(example::CMD_TRANSFER); // busy: ignored
  // One clock limits all the waits below to 20 seconds in total, so a stuck worker fails the test
  // instead of hanging it. The waits use qWait because it keeps the event loop running.
  QElapsedTimer waited;
  waited.start();
  while (window.progress_done.load() < 2048 && waited.elapsed() < 20000) QTest::qWait(5);
  platform::ProcessPendingEvents();
  EXPECT_EQ(window.Status()->Flags(0), platform::STATUS_OWNER_DRAWN);
  // Timer 3 repaints the bar every 300 ms; wait for a tick to show it.
  const int y = 3 + window.Status()->PartRect(0).height() / 2;
  // Counts the bar's columns along its middle row. The outline is black and the inside navy, so
  // both colours count. The bar starts at x 60 and is at most 100 wide, so stopping at 200 covers
  // it.
  auto bar_length = [&] {
    const QImage image = window.Status()->grab().toImage();
    int length = 0;
    for (int x = 60; x < 200; ++x) {
      const QColor c = image.pixelColor(x, y);
      length += c == QColor(0, 0, 127) || c == QColor(Qt::black);
    }
    return length;
  };
  int length = 0;
  while ((length = bar_length()) == 0 && waited.elapsed() < 20000) QTest::qWait(20);
  // 2048 * 100 / 8192 = 25 percent, drawn as 25 pixels.
  EXPECT_EQ(length, 25);
  // Two steps gave 2048 bytes, so six more of 1024 remain; a negative count lets the worker run
  // through them without waiting.
  window.transfer_steps_allowed = -1;
  while (window.TransferRunning() && waited.elapsed() < 20000) QTest::qWait(5);
  platform::ProcessPendingEvents();
  EXPECT_EQ(window.Status()->Text(1), "done.");
  EXPECT_EQ(window.Status()->Flags(0), platform::STATUS_NO_BORDERS);
}

} // namespace
