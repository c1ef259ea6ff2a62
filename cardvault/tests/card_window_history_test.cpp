// Edit > Undo and Redo in the main window offscreen, on a real card in the
// built-in cartridge, with the card's history in the test's own data folder.

// The simulated card service first: Qt's keyword macros (`slots`) would
// change the meaning of its headers.
#include "cardvault/tests/session_rig.h"

#include "cardvault/app/card_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "cardvault/app/window_ids.h"
#include "cardvault/tests/settle_window.h"
#include "common/menu_items.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"

namespace cardvault {
namespace {

using platform::Answer;

// Drives Undo and Redo through a real CardWindow, checking the listed names and the raw card bytes
// after each step. Every test starts from the same seven-save card and an empty data folder: SetUp
// points XDG_DATA_HOME there, builds the history, gives it to the session and opens the window on
// that session. Answers to message boxes are queued in m_ui before the command that asks, and
// Settle runs after a command before its result is read. The tests cover the plain round trip, a
// card changed behind the window's back and a damaged history log.
class CardWindowHistoryTest : public ::testing::Test {
public:
  // QApplication keeps references to argc and argv as long as it lives, hence the statics. Qt
  // allows one application object per process, so an existing one is reused.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cardvault_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  void SetUp() override {
    // The history goes where the program would put it, in a folder of the test's.
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_old_data = old;
    setenv("XDG_DATA_HOME", m_folder.Path("data").c_str(), 1);
    m_history = std::make_unique<CardHistory>();
    m_rig = std::make_unique<test::SessionRig>(linktest::Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
    m_rig->session.KeepHistory(m_history.get());
    CardWindowTiming timing;
    timing.poll_ms = 3600000; // no card change poll: only the commands touch the card
    m_window = std::make_unique<CardWindow>(m_rig->session, m_ui, nullptr, timing);
    m_window->show();
    // Qt fires window shortcuts only in the active window, and the key presses for Undo and Redo
    // depend on that.
    QApplication::setActiveWindow(m_window.get());
    Settle();
  }
  // The window goes before the rig whose session it was given. The history, handed to the session
  // as a bare pointer, outlives both.
  void TearDown() override {
    m_window.reset();
    m_rig.reset();
    m_old_data ? setenv("XDG_DATA_HOME", m_old_data->c_str(), 1) : unsetenv("XDG_DATA_HOME");
  }

  void Settle() { test::SettleWindow(*m_window, m_rig->rig.link); }
  // Menu states are brought up to date first, since a change of card or history may have come
  // after they were last set.
  bool Greyed(unsigned id) {
    m_window->UpdateMenuStates();
    return (common::MenuItemState(m_window->Menus(), id) & common::MENU_GREYED) == common::MENU_GREYED;
  }
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < m_window->List()->topLevelItemCount(); ++i)
      names << m_window->List()->topLevelItem(i)->text(0);
    return names;
  }
  // A failed ASSERT here leaves only this helper; the calling test runs on.
  void Choose(unsigned id) {
    QAction* item = platform::FindMenuCommand(m_window->Menus(), id);
    ASSERT_NE(item, nullptr);
    item->trigger();
    Settle();
  }
  void DeleteRow(int row) {
    m_window->List()->setCurrentItem(m_window->List()->topLevelItem(row));
    m_ui.QueueAnswer(Answer::Ok);
    m_window->Command(CMD_DELETE_FILE);
    Settle();
  }

  test::TempFolder m_folder;
  // Empty when the variable was not set, so TearDown unsets it instead of leaving an empty string.
  std::optional<std::string> m_old_data;
  std::unique_ptr<CardHistory> m_history;
  platform::ScriptedInteractions m_ui;
  std::unique_ptr<test::SessionRig> m_rig;
  std::unique_ptr<CardWindow> m_window;
};

TEST_F(CardWindowHistoryTest, EditMenuUndoesADeleteAndRedoesIt) {
  // The Edit menu comes before Command; the list's popup is still Command.
  QStringList titles;
  for (QAction* menu : m_window->Menus()->actions()) titles << menu->text();
  EXPECT_LT(titles.indexOf("Edit"), titles.indexOf("Command")) << titles.join(",").toStdString();
  // The titles were gathered from every action in order, so the index of a title is also its
  // menu's position.
  QMenu* edit = platform::SubmenuAt(m_window->Menus(), static_cast<int>(titles.indexOf("Edit")));
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->actions().size(), 2);
  EXPECT_EQ(edit->actions()[0]->text(), "Undo");
  EXPECT_EQ(edit->actions()[0]->shortcut(), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(edit->actions()[1]->text(), "Redo");
  EXPECT_EQ(edit->actions()[1]->shortcut(), QKeySequence("Ctrl+Shift+Z"));

  const QStringList listed = Names();
  ASSERT_EQ(listed.size(), 7);
  const std::vector<uint8_t> before = m_rig->CardBytes(0);
  EXPECT_TRUE(Greyed(CMD_UNDO));
  EXPECT_TRUE(Greyed(CMD_REDO));
  DeleteRow(1);
  ASSERT_EQ(Names().size(), 6);
  // Kept so that Redo can be held to the exact bytes the delete left, not just to six names.
  const std::vector<uint8_t> deleted = m_rig->CardBytes(0);
  EXPECT_FALSE(Greyed(CMD_UNDO));
  EXPECT_TRUE(Greyed(CMD_REDO));

  Choose(CMD_UNDO);
  EXPECT_EQ(Names(), listed);
  EXPECT_EQ(m_rig->CardBytes(0), before);
  EXPECT_TRUE(Greyed(CMD_UNDO));
  EXPECT_FALSE(Greyed(CMD_REDO));

  // The keys, on the list.
  QTest::keyClick(m_window->List(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(Names().size(), 6);
  EXPECT_EQ(m_rig->CardBytes(0), deleted);
  QTest::keyClick(m_window->List(), Qt::Key_Z, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Names(), listed);
  EXPECT_TRUE(m_ui.BoxTexts().size() == 1u) << m_ui.BoxTexts().size(); // the delete's question only
}

TEST_F(CardWindowHistoryTest, UndoAsksBeforeWritingOverACardChangedSince) {
  const std::vector<uint8_t> before = m_rig->CardBytes(0);
  DeleteRow(0);
  // Another program deletes a save too.
  m_rig->WithConsole([](cartsim::Console& console) {
    // Deletes on the simulated card directly, past the session, so the history has no entry for
    // it.
    ASSERT_EQ(static_cast<cartsim::CardService*>(console.Find(1))->Card(0)->DeleteFile(0),
              cartsim::CardError::None);
  });
  const std::vector<uint8_t> changed = m_rig->CardBytes(0);
  // Drops the delete question, so that box 0 below is the one Undo shows.
  m_ui.ClearShown();
  m_ui.QueueAnswer(Answer::No);
  Choose(CMD_UNDO);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  const std::string text = m_ui.BoxTexts()[0];
  EXPECT_NE(text.find("cardvault|undo: the card changed since delete file of "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n\r\nUndo anyway, writing over the card as it is now?"), std::string::npos) << text;
  EXPECT_EQ(m_rig->CardBytes(0), changed);
  EXPECT_EQ(Names().size(), 5); // listed again as it is now

  m_ui.QueueAnswer(Answer::Yes);
  Choose(CMD_UNDO);
  // Undo puts back the whole earlier card, so the other program's deletion is reverted too: five
  // saves become seven.
  EXPECT_EQ(m_rig->CardBytes(0), before);
  EXPECT_EQ(Names().size(), 7);
}

TEST_F(CardWindowHistoryTest, DamagedHistoryIsToldOnceAndSkipped) {
  const std::vector<uint8_t> before = m_rig->CardBytes(0);
  DeleteRow(2);
  const auto card_folder = *std::filesystem::directory_iterator(m_folder.Path("data") + "/cardvault/history");
  // The temporary stream closes at the end of the statement, so the bad line is in the file before
  // Undo reads it.
  std::ofstream(card_folder.path() / "log", std::ios::app) << "entry 9 nonsense\n";
  m_ui.ClearShown();
  m_ui.QueueAnswer(Answer::Ok);
  Choose(CMD_UNDO);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_NE(m_ui.BoxTexts()[0].find("line 5: an entry that does not read; skipped"), std::string::npos)
      << m_ui.BoxTexts()[0];
  EXPECT_EQ(m_rig->CardBytes(0), before);
  Choose(CMD_REDO);
  // Still one box: Redo did not report the damaged line again.
  EXPECT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(Names().size(), 6);
}

} // namespace
} // namespace cardvault
