/*
 * Drives the word window through keys, double clicks and menu commands, and checks the list, the
 * image in memory, the file on disk and the clipboard. The fixture owns the image file object, the
 * window working on it, and scripted message boxes. A test queues its answers first, then acts,
 * then reads which boxes were shown. Open writes an image and starts a new window on it, so one
 * test can go through several rows; Reopen starts again from what is on disk.
 */
#include "wordpeek/app/word_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>

#include "base/file_io.h"
#include "platform/clipboard.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"
#include "wordpeek/app/window_ids.h"
#include "wordpeek/core/image_file.h"
#include "wordpeek/core/word_image.h"
#include "wordpeek/tests/image_builder.h"

// Leaks inside the system's font library, seen whenever Qt lays out text,
// are none of ours. (Read by LeakSanitizer when the tests run under it.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace wordpeek {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using test::ImageBuilder;

// Words あ, い, う in records 1, 4 and 9; the owner is あ, the companion い.
std::vector<uint8_t> ThreeWords() {
  // The gaps between the records make list positions 0, 1 and 2 differ from the record numbers, so
  // code that mixed up the two would clear the wrong bytes.
  return ImageBuilder()
      .Record(1, {0x51, 0x00})
      .Record(4, {0x52, 0x00})
      .Record(9, {0x53, 0x00})
      .Owner({0x51, 0x00})
      .Companion({0x52, 0x00})
      .Bytes();
}

class WordpeekWindow : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    // QApplication keeps using argc and argv for as long as it lives, so they must be static.
    static int argc = 1;
    static char name[] = "wordpeek_window_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. It is not deleted here and serves all tests
    // until the process ends.
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("wordpeek_window_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_path = (m_dir / "card.bin").string();
  }
  void TearDown() override {
    // The window works on *m_file, so it has to be destroyed before the file object.
    m_window.reset();
    m_file.reset();
    fs::remove_all(m_dir);
  }

  // Writes `bytes` as the image file and opens a window on it.
  void Open(const std::vector<uint8_t>& bytes) {
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Reopen();
  }
  void Reopen() {
    // The old window goes first, because the next assignment destroys the file object it works on.
    // Changes that were not saved are lost with that object.
    m_window.reset();
    m_file = std::make_unique<ImageFile>();
    ASSERT_EQ(m_file->Open(m_path), LoadError::None);
    m_closed = 0;
    // The callback counts how often the window reports that it was closed.
    m_window = std::make_unique<WordWindow>(*m_file, m_ui, [this] { ++m_closed; });
    m_window->PlaceCentred();
    m_window->show();
  }

  QListWidget* List() { return m_window->List(); }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < List()->count(); ++i) items << List()->item(i)->text();
    return items;
  }
  // Gives the position of the selected word, or -1 when nothing is selected.
  int Selected() {
    auto selected = List()->selectedItems();
    return selected.isEmpty() ? -1 : List()->row(selected.front());
  }
  // Looks the action up by its id and triggers it directly, so no mouse position or menu text is
  // involved.
  void Command(unsigned id) {
    QAction* action = platform::FindMenuCommand(m_window->menuBar(), id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }
  // Reads the file again on each call, so a comparison with InMemory() shows whether a change has
  // been saved.
  std::vector<uint8_t> OnDisk() { return base::ReadWholeFile(m_path, 1 << 20).Value(); }
  std::vector<uint8_t> InMemory() { return {m_file->Image().begin(), m_file->Image().end()}; }

  fs::path m_dir;
  std::string m_path;
  // One object serves every window a test opens, so the boxes shown add up over the rows until
  // ClearShown is called.
  platform::ScriptedInteractions m_ui;
  std::unique_ptr<ImageFile> m_file;
  std::unique_ptr<WordWindow> m_window;
  // Starts from 0 again at each Reopen.
  int m_closed = 0;
};

// Expected boxes are written as caption, "|" and text in one string, the form that BoxTexts()
// returns.
const std::string CAPTION = "wordpeek v0.02E|";
const std::string SAVE_Q = CAPTION + "セーブしてもよろしいですか？";
const std::string COPY_Q = CAPTION + "ことばをクリップボードにコピーします";
// The brackets are the half-width ones, which are the single bytes 0xA2 and 0xA3 in Shift-JIS.
std::string DeleteQ(const char* word) { return CAPTION + "｢" + word + "｣を削除しても良いですか？"; }

TEST_F(WordpeekWindow, OpensWithTitleMenuAndWords) {
  Open(ThreeWords());
  // The owner name あ, then さんちの, the companion name い, and のWord with its two blanks.
  EXPECT_EQ(m_window->windowTitle(), QString::fromUtf8("あさんちのいのWord  "));
  EXPECT_EQ(Items(), QStringList({"あ", "い", "う"}));
  // The first word is selected from the start, so the Delete key has a target without any click.
  EXPECT_EQ(Selected(), 0);

  // The three commands sit on the bar itself, in this order.
  const QList<QAction*> bar = m_window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  const std::pair<const char*, unsigned> expected[] = {
      {"せーぶ(&S)", CMD_SAVE}, {"くりっぷ(&C)", CMD_COPY}, {"おわり(&E)", CMD_CLOSE}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar[i]->text(), QString::fromUtf8(expected[i].first)) << i;
    // An action without a submenu is itself the command, so choosing it on the bar runs it at
    // once.
    EXPECT_EQ(bar[i]->menu(), nullptr) << i;
    EXPECT_EQ(platform::FindMenuCommand(m_window->menuBar(), expected[i].second), bar[i]) << i;
  }

  // Outer size 400 x 216, centred; the list keeps 388 x 168 at (0, 0).
  EXPECT_EQ(m_window->frameGeometry().size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // 200 and 108 are half the window's size: on a 1920 x 1080 screen the corner lies at (760, 432).
  EXPECT_EQ(m_window->frameGeometry().topLeft(), QPoint(screen.width() / 2 - 200, screen.height() / 2 - 108));
  EXPECT_EQ(List()->geometry(), QRect(0, 0, LIST_WIDTH, LIST_HEIGHT));
  // The list must not grow with the window. The pending resize events are handled before its
  // geometry is compared.
  m_window->resize(600, 400);
  QApplication::processEvents();
  EXPECT_EQ(List()->geometry(), QRect(0, 0, LIST_WIDTH, LIST_HEIGHT));
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(WordpeekWindow, EmptyTableOpensWithEmptyList) {
  Open(ImageBuilder().Bytes());
  EXPECT_EQ(m_window->windowTitle(), QString::fromUtf8("さんちののWord  "));
  EXPECT_EQ(List()->count(), 0);
  EXPECT_EQ(Selected(), -1);
}

TEST_F(WordpeekWindow, DeleteAsksThenRemovesAndSelects) {
  enum class How { DeleteKey, DoubleClick, DoubleClickBelowItems };
  struct Row {
    const char* name;
    bool one_word;
    int select;
    How how;
    const char* word;
    QStringList after;
    // The selection keeps its position, so the next word moves under it. After the last of three
    // words goes, position 2 no longer exists and the new last one, 1, is selected.
    int selected_after;
    // The record number in the table: い is at list position 1 but in record 4.
    size_t cleared_record;
  };
  const Row rows[] = {
      {"first", false, 0, How::DeleteKey, "あ", {"い", "う"}, 0, 1},
      {"middle", false, 1, How::DoubleClick, "い", {"あ", "う"}, 1, 4},
      {"last selects the new last", false, 2, How::DeleteKey, "う", {"あ", "い"}, 1, 9},
      {"double click below the items deletes the selected word",
       false,
       1,
       How::DoubleClickBelowItems,
       "い",
       {"あ", "う"},
       1,
       4},
      {"only word leaves no selection", true, 0, How::DoubleClick, "あ", {}, -1, 1},
  };
  for (const Row& row : rows) {
    auto bytes = row.one_word ? ImageBuilder().Record(1, {0x51, 0x00}).Bytes() : ThreeWords();
    Open(bytes);
    List()->setCurrentRow(row.select);
    m_ui.ClearShown();
    // The answer must be waiting before the key or click, because the question is asked and
    // answered while that event is handled.
    m_ui.QueueAnswer(Answer::Yes);
    if (row.how == How::DeleteKey) {
      QTest::keyClick(List(), Qt::Key_Delete);
    } else {
      QRect rect = List()->visualItemRect(List()->item(row.select));
      // This point is 20 above the list's lower edge, under the last item. The click hits no word,
      // so the selected one is deleted.
      QPoint at = row.how == How::DoubleClick ? rect.center() : QPoint(rect.center().x(), LIST_HEIGHT - 20);
      QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{DeleteQ(row.word)}) << row.name;
    EXPECT_EQ(Items(), row.after) << row.name;
    EXPECT_EQ(Selected(), row.selected_after) << row.name;

    // The expected image is the original with just the 64 bytes of the deleted record set to zero,
    // so damage to a neighbouring record or to the names shows too.
    auto expected = bytes;
    auto begin =
        expected.begin() + static_cast<ptrdiff_t>(WORD_TABLE_OFFSET + row.cleared_record * WORD_RECORD_SIZE);
    std::fill(begin, begin + WORD_RECORD_SIZE, 0);
    EXPECT_TRUE(InMemory() == expected) << row.name;
    EXPECT_TRUE(OnDisk() == bytes) << row.name << ": the file changes only on Save";
  }
  // With nothing left, Delete does nothing and asks nothing.
  m_ui.ClearShown();
  // This relies on the one-word row being the last in the table, since that row leaves the list
  // empty.
  QTest::keyClick(List(), Qt::Key_Delete);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(WordpeekWindow, AnsweringNoChangesNothing) {
  struct Row {
    const char* name;
    std::function<void(WordpeekWindow&)> act;
    std::string question;
  };
  const Row rows[] = {
      {"Delete key", [](WordpeekWindow& t) { QTest::keyClick(t.List(), Qt::Key_Delete); }, DeleteQ("あ")},
      {"W key", [](WordpeekWindow& t) { QTest::keyClick(t.List(), Qt::Key_W); }, SAVE_Q},
      {"C key", [](WordpeekWindow& t) { QTest::keyClick(t.List(), Qt::Key_C); }, COPY_Q},
      {"Save menu", [](WordpeekWindow& t) { t.Command(CMD_SAVE); }, SAVE_Q},
      {"Copy menu", [](WordpeekWindow& t) { t.Command(CMD_COPY); }, COPY_Q},
  };
  for (const Row& row : rows) {
    // The file on disk differs from the image, so that a write would show.
    Open(ThreeWords());
    auto on_disk = ImageBuilder().Bytes();
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(on_disk.data()), static_cast<std::streamsize>(on_disk.size()));
    const std::string before = "before";
    // A known text on the clipboard reveals a copy made in spite of the No. It is plain ASCII, so
    // it reads back in UTF-8 with the same bytes.
    platform::SetClipboardShiftJis(std::span(reinterpret_cast<const uint8_t*>(before.data()), before.size()));
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::No);
    // Each action must ask exactly one question. After the No, the list, selection, memory, file,
    // clipboard and close count are all checked, so an effect of the wrong command would show as
    // well.
    row.act(*this);
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{row.question}) << row.name;
    EXPECT_EQ(Items(), QStringList({"あ", "い", "う"})) << row.name;
    EXPECT_EQ(Selected(), 0) << row.name;
    EXPECT_TRUE(InMemory() == ThreeWords()) << row.name;
    EXPECT_TRUE(OnDisk() == on_disk) << row.name;
    EXPECT_EQ(platform::ClipboardTextUtf8(), before) << row.name;
    EXPECT_EQ(m_closed, 0) << row.name;
  }
}

TEST_F(WordpeekWindow, SaveWritesTheWholeImage) {
  Open(ThreeWords());
  // Damage the file on disk: Save must write all 131072 bytes, not a part.
  std::ofstream(m_path, std::ios::binary).write("x", 1);
  m_ui.QueueAnswer(Answer::Yes);
  QTest::keyClick(List(), Qt::Key_W);
  EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{SAVE_Q});
  // Opening the stream above cut the file down to the single byte "x", so equality needs every
  // byte written again.
  EXPECT_TRUE(OnDisk() == ThreeWords());
}

TEST_F(WordpeekWindow, FailedSaveIsReported) {
  Open(ThreeWords());
  // With the folder gone the file cannot be written, while the image in memory is still whole.
  fs::remove_all(m_dir);
  m_ui.QueueAnswer(Answer::Yes);
  // The answers are used in turn: Yes for the save question, Ok for the report that follows it.
  m_ui.QueueAnswer(Answer::Ok);
  Command(CMD_SAVE);
  ASSERT_EQ(m_ui.Shown().size(), 2u);
  const auto& report = m_ui.Shown()[1];
  EXPECT_EQ(report.caption, "wordpeek v0.02E");
  EXPECT_EQ(report.buttons, platform::Buttons::Ok);
  // Just the beginning is compared, so the rest of the text may vary with the cause.
  EXPECT_TRUE(report.text.starts_with("The image could not be written")) << report.text;
  EXPECT_FALSE(report.had_owner);
}

TEST_F(WordpeekWindow, CopyPutsEachWordWithLineEnds) {
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
    std::string expected;
  };
  const Row rows[] = {
      {"three words", ThreeWords(), "あ\r\nい\r\nう\r\n\r"},
      {"empty list gives one CR", ImageBuilder().Bytes(), "\r"},
  };
  for (const Row& row : rows) {
    Open(row.image);
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Yes);
    QTest::keyClick(List(), Qt::Key_C);
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{COPY_Q}) << row.name;
    // The words are Shift-JIS in the image and are read back here as UTF-8. An empty list still
    // asks first and then copies the closing CR alone.
    EXPECT_EQ(platform::ClipboardTextUtf8(), row.expected) << row.name;
  }
}

TEST_F(WordpeekWindow, EscAndCloseEndWithoutAsking) {
  struct Row {
    const char* name;
    std::function<void(WordpeekWindow&)> act;
  };
  const Row rows[] = {
      {"Esc", [](WordpeekWindow& t) { QTest::keyClick(t.List(), Qt::Key_Escape); }},
      {"Close menu", [](WordpeekWindow& t) { t.Command(CMD_CLOSE); }},
  };
  for (const Row& row : rows) {
    Open(ThreeWords());
    m_ui.QueueAnswer(Answer::Yes);
    QTest::keyClick(List(), Qt::Key_Delete); // an unsaved delete is dropped
    m_ui.ClearShown();
    row.act(*this);
    // Exactly one report is expected for each way of closing; neither zero nor two calls would do.
    EXPECT_EQ(m_closed, 1) << row.name;
    EXPECT_FALSE(m_window->isVisible()) << row.name;
    EXPECT_TRUE(m_ui.Shown().empty()) << row.name;
    // The deletion was made in memory alone, so the file must still hold all three words.
    EXPECT_TRUE(OnDisk() == ThreeWords()) << row.name;
  }
}

TEST_F(WordpeekWindow, DeleteSaveAndStartAgain) {
  Open(ThreeWords());
  m_ui.QueueAnswer(Answer::Yes);
  QTest::keyClick(List(), Qt::Key_Delete);
  m_ui.QueueAnswer(Answer::Yes);
  Command(CMD_SAVE);

  auto expected = ThreeWords();
  // The deleted word あ is in record 1, so the zeroed bytes start at 0x1AC00 + 64 = 0x1AC40.
  std::fill_n(expected.begin() + WORD_TABLE_OFFSET + 1 * WORD_RECORD_SIZE, WORD_RECORD_SIZE, 0);
  EXPECT_TRUE(OnDisk() == expected);
  // A new file object reads the saved image, so the list now shows what reached the disk and not
  // what the old window held.
  Reopen();
  EXPECT_EQ(Items(), QStringList({"い", "う"}));
}

} // namespace
} // namespace wordpeek
