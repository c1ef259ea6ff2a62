// The window's deleted saves, rename, format, properties, keys, sorting,
// icon sizes and animation, offscreen on the built-in cartridge with the
// real card that holds deleted saves.

// The simulated card service first: Qt's keyword macros (`slots`) would
// change the meaning of its headers.
#include "cardvault/tests/session_rig.h"

#include "cardvault/app/card_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cardvault/app/window_ids.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/messages.h"
#include "cardvault/tests/settle_window.h"
#include "common/menu_items.h"
#include "platform/scripted_interactions.h"

namespace cardvault {
namespace {

using linktest::Way;
using platform::Answer;
using test::TempFolder;

// The numbers in these tests come from this card: two live saves of 5 and 3 blocks (8 used, 7
// free) and five deleted ones, of which BASLUS-00495WARZONE takes 2. Another card here would need
// new rows, names and block counts throughout.
constexpr char DELETED_CARD[] = "gran-turismo-26537-dexdrive.mcr";

// Drives a real CardWindow against the simulated cartridge. Open builds a rig and a window on its
// session, Run sends a menu command and waits for the window to settle, and the small readers
// below look at the list as a user sees it. Message boxes and file dialogs go to m_ui, so a test
// queues its answers before the step that asks for them.
class EditsWindowTest : public ::testing::Test {
public:
  // QApplication keeps referring to argc and argv after its constructor returns, so both are
  // static. One application serves the whole process: it is made if none exists yet and is left
  // alive between suites.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cardvault_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  void Open(const char* card) { Open(test::CardsInSlots(card)); }
  // Can be called with a window already open. The old window goes first because it was built on
  // the old rig's session, which the next line destroys. Settle at the end lets the first listing
  // finish, so tests read the list straight after Open.
  void Open(const cartsim::ConsoleOptions& options) {
    m_window.reset();
    m_rig = std::make_unique<test::SessionRig>(Way::BuiltIn, options);
    m_window = std::make_unique<CardWindow>(m_rig->session, m_ui);
    m_window->show();
    Settle();
  }
  // Same order as in Open: the window goes before the rig whose session and link it works with.
  void TearDown() override {
    m_window.reset();
    m_rig.reset();
  }
  void Settle() { test::SettleWindow(*m_window, m_rig->rig.link); }
  // For commands whose end result is what matters. A test that has to catch the window halfway
  // calls Command itself and settles later, or not at all.
  void Run(unsigned id) {
    m_window->Command(id);
    Settle();
  }
  QTreeWidget* List() const { return m_window->List(); }
  // The row is the place in the list as shown. After a sort, or with deleted saves listed, it need
  // not be the index of the same save in Records().
  QString Name(int row) const { return List()->topLevelItem(row)->text(0); }
  // Menu states are brought up to date first, so that the answer fits the present selection.
  // Comparing with the full mask, not with zero, also holds if MENU_GREYED has more than one bit.
  bool Greyed(unsigned id) {
    m_window->UpdateMenuStates();
    return (common::MenuItemState(m_window->Menus(), id) & common::MENU_GREYED) == common::MENU_GREYED;
  }
  // Compares with the list's own disabled text colour instead of a fixed one, so the check does
  // not depend on the palette in use.
  bool GreyText(int row) const {
    return List()->topLevelItem(row)->foreground(0).color() ==
           List()->palette().brush(QPalette::Disabled, QPalette::Text).color();
  }
  void Select(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }
  QString Blocks() const { return m_window->Pane()->Blocks()->text(); }

  // Declared ahead of the window, which is given a reference to it, and so destroyed after it.
  // Open does not reset it: shown boxes pile up through a test until ClearShown.
  platform::ScriptedInteractions m_ui;
  std::unique_ptr<test::SessionRig> m_rig;
  std::unique_ptr<CardWindow> m_window;
};

TEST_F(EditsWindowTest, ShowDeletedGreysThemAndRestoreSaveBringsOneBack) {
  Open(DELETED_CARD);
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  EXPECT_EQ(Blocks(), "8 used, 7 free");
  Run(CMD_SHOW_DELETED);
  ASSERT_EQ(List()->topLevelItemCount(), 7);
  // Rows 0 and 1 are the live saves and rows 2 to 6 the deleted ones; the grey check in the loop
  // splits at the same place.
  const char* names[] = {"BASCUS-94194GT",      "BASCUS-94194RT",      "GT_COMPRESS01",      "BASLUS-00495WARZONE",
                         "BASCUS-94163FF7-S13", "BASCUS-94163FF7-S14", "BASCUS-94163FF7-S12"};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(Name(row), names[row]) << row;
    EXPECT_EQ(GreyText(row), row >= 2) << row;
  }
  EXPECT_EQ(m_window->Records().size(), 2u); // the live saves alone
  // Restore Save is for a deleted save; the live save's commands are not.
  Select(0);
  EXPECT_TRUE(Greyed(CMD_RESTORE_SAVE));
  EXPECT_FALSE(Greyed(CMD_DELETE_FILE));
  Select(3);
  EXPECT_FALSE(Greyed(CMD_RESTORE_SAVE));
  EXPECT_TRUE(Greyed(CMD_DELETE_FILE));
  EXPECT_TRUE(Greyed(CMD_PROPERTIES));
  Run(CMD_RESTORE_SAVE);
  // Restoring asks nothing and reports nothing when it works.
  EXPECT_TRUE(m_ui.BoxTexts().empty());
  ASSERT_EQ(m_window->Records().size(), 3u);
  // The restored save comes in ahead of the two live ones, so records and rows after it move down
  // by one.
  EXPECT_EQ(m_window->Records()[0].Name(), "BASLUS-00495WARZONE");
  EXPECT_EQ(List()->topLevelItemCount(), 7); // 3 live, 4 deleted
  EXPECT_FALSE(GreyText(0));
  // 8 used plus the 2 blocks of the restored save is 10, which leaves 5 of the 15.
  EXPECT_EQ(Blocks(), "10 used, 5 free");
  // Show Deleted off: the live saves alone.
  Run(CMD_SHOW_DELETED);
  EXPECT_EQ(List()->topLevelItemCount(), 3);
}

TEST_F(EditsWindowTest, RenameChecksTheNameAndRestoreSaysWhyNot) {
  Open(DELETED_CARD);
  Select(0);
  Run(CMD_RENAME);
  RenameDialog* dialog = m_window->RenameSaveDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Edit()->text(), "BASCUS-94194GT");
  // A name another save has: told, and the dialog stays for another try.
  dialog->Edit()->setText("BASCUS-94194RT");
  // Queued before the click, because the refusal box comes up before Settle returns.
  m_ui.QueueAnswer(Answer::Ok);
  dialog->OkButton()->click();
  Settle();
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  // The number counts from 0: BASCUS-94194RT is the second save of the listing.
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|a save named BASCUS-94194RT is already on the card (number 1)");
  ASSERT_NE(m_window->RenameSaveDialog(), nullptr);
  // The name of a deleted save: renamed, and that save can no longer come back.
  dialog->Edit()->setText("BASCUS-94163FF7-S13");
  // The same dialog pointer is used again, which is valid because the check above found the dialog
  // still open after the refusal.
  dialog->OkButton()->click();
  Settle();
  EXPECT_EQ(m_window->RenameSaveDialog(), nullptr);
  ASSERT_EQ(m_window->Records().size(), 2u);
  EXPECT_EQ(m_window->Records()[0].Name(), "BASCUS-94163FF7-S13");
  Run(CMD_SHOW_DELETED);
  // Two live saves come first, then GT_COMPRESS01 and BASLUS-00495WARZONE at rows 2 and 3, so the
  // deleted save with the taken name is at row 4.
  Select(4);
  ASSERT_EQ(Name(4), "BASCUS-94163FF7-S13");
  // Drops the box of the refused rename, so that the count of one below is the restore's box
  // alone.
  m_ui.ClearShown();
  m_ui.QueueAnswer(Answer::Ok);
  // Taken after the rename, which did change the card; the comparison at the end covers the
  // refused restore alone.
  const auto before = m_rig->CardBytes(0);
  Run(CMD_RESTORE_SAVE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0],
            "cardvault|BASCUS-94163FF7-S13 cannot be restored: a save named BASCUS-94163FF7-S13 is on the card");
  EXPECT_EQ(m_rig->CardBytes(0), before);
}

TEST_F(EditsWindowTest, FormatCardAsksFirst) {
  Open(DELETED_CARD);
  const auto before = m_rig->CardBytes(0);
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_FORMAT_CARD);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  // rfind with position 0 tests for a prefix: the box must begin with the question and may say
  // more after it.
  EXPECT_EQ(m_ui.BoxTexts()[0].rfind("cardvault|" + std::string(messages::FORMAT_QUESTION), 0), 0u);
  EXPECT_EQ(m_rig->CardBytes(0), before);
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_FORMAT_CARD);
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  // The block count follows the card: the 8 used blocks are free again, and all 15 can be written.
  EXPECT_EQ(Blocks(), "0 used, 15 free");
  Run(CMD_SHOW_DELETED);
  EXPECT_EQ(List()->topLevelItemCount(), 0); // nothing left to restore
}

TEST_F(EditsWindowTest, ColumnsSortOnClickAndRowsKeepNamingTheirSaves) {
  Open("m1-japanese.mcd");
  ASSERT_EQ(List()->topLevelItemCount(), 10);
  EXPECT_EQ(List()->headerItem()->text(3), "Product Code");
  EXPECT_EQ(List()->headerItem()->text(4), "Region");
  // One click each: a second click on the same column turns the order round.
  struct Row {
    int column;
    bool descending;
  };
  // The order of the rows matters. The second {2, true} has to follow {2, false} directly to count
  // as a repeated click; each later row changes column, which starts ascending again.
  constexpr Row rows[] = {{2, false}, {2, true}, {0, false}, {3, false}, {4, false}, {1, false}};
  for (const Row& row : rows) {
    // Emits the header's signal directly, so the test needs no mouse position inside a column.
    emit List()->header()->sectionClicked(row.column);
    const bool descending = row.descending;
    for (int r = 1; r < 10; ++r) {
      const QTreeWidgetItem* a = List()->topLevelItem(r - 1);
      const QTreeWidgetItem* b = List()->topLevelItem(r);
      // Column 2 holds numbers and is compared as such; as text, 10 would come before 9.
      // Neighbours may be equal, so the order is checked with >= and <=.
      if (row.column == 2) {
        const int x = a->text(2).toInt(), y = b->text(2).toInt();
        EXPECT_TRUE(descending ? x >= y : x <= y) << "column " << row.column << " row " << r;
      } else {
        const int order = a->text(row.column).localeAwareCompare(b->text(row.column));
        EXPECT_TRUE(descending ? order >= 0 : order <= 0)
            << "column " << row.column << " row " << r;
      }
    }
    // Whatever the order, the selected row is the save it shows.
    for (int r = 0; r < 10; ++r) {
      Select(r);
      // Despite its name, SelectedRow gives an index into Records(), not the row on screen.
      // Commands act on the right save after a sort only if this mapping holds.
      const int index = m_window->Pane()->SelectedRow();
      // Stops the test before a negative index is cast to size_t and used on Records().
      ASSERT_GE(index, 0);
      EXPECT_EQ(QString::fromStdString(m_window->Records()[size_t(index)].Name()), Name(r)) << r;
    }
  }
  // Product code and region from the name.
  const int row = m_window->Pane()->RowOfRecord(1);
  EXPECT_EQ(Name(row), "BASLUS-00603-DASH00");
  // The code is the ten characters after the first two of the name: BASLUS-00603-DASH00 gives
  // SLUS-00603.
  EXPECT_EQ(List()->topLevelItem(row)->text(3), "SLUS-00603");
  EXPECT_EQ(List()->topLevelItem(row)->text(4), "America");
}

TEST_F(EditsWindowTest, DeleteAndEnterKeysAndDoubleClickInTheList) {
  Open(DELETED_CARD);
  TempFolder folder;
  Select(1);
  m_ui.QueueFile(folder.Path("rt.mcs"));
  // Return on a live save writes it to a file; the path queued above stands in for the file
  // dialog.
  QTest::keyClick(List(), Qt::Key_Return);
  Settle();
  EXPECT_FALSE(test::ReadBack(folder.Path("rt.mcs")).empty());
  Select(1);
  m_ui.QueueAnswer(Answer::Ok);
  QTest::keyClick(List(), Qt::Key_Delete);
  Settle();
  ASSERT_FALSE(m_ui.BoxTexts().empty());
  // Looks at the last box and at its beginning only, as the question may be followed by details of
  // the save.
  EXPECT_EQ(m_ui.BoxTexts().back().rfind("cardvault|" + std::string(messages::DELETE_QUESTION), 0), 0u);
  ASSERT_EQ(m_window->Records().size(), 1u);
  EXPECT_EQ(m_window->Records()[0].Name(), "BASCUS-94194GT");
  // A double-click opens the save's Properties.
  const QRect rect = List()->visualItemRect(List()->topLevelItem(0));
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, rect.center());
  Settle();
  PropertiesDialog* properties = m_window->Properties();
  ASSERT_NE(properties, nullptr);
  const QString summary = properties->Summary();
  EXPECT_TRUE(summary.contains("Product code: SCUS-94194\n")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("Region: America\n")) << summary.toStdString();
  // The chain skips block 8, so this also shows that the blocks are followed through their links
  // and not counted on from the first.
  EXPECT_TRUE(summary.contains("Blocks: 6 > 7 > 9 > 10 > 11\n")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("Icon: 3 frames, each shown 183 ms (flag 0x13)")) << summary.toStdString();
  EXPECT_EQ(properties->FrameCount(), 3);
  const QString bytes = properties->Bytes();
  // Card frame 7 is block 6 plus one, as frame 0 comes before the records. The bytes agree with
  // the chain above: 00 A0 00 00 is 0xA000, or 40960 bytes, five blocks of 8192; 07 00 is the next
  // block, 7; and 42 41 53 43 55 53 spells BASCUS.
  EXPECT_TRUE(bytes.startsWith("block 6 (card frame 7)\n0000  51 00 00 00 00 A0 00 00 07 00 42 41 53 43 55 53\n"))
      << bytes.toStdString();
  // One heading for each of the five blocks in the chain.
  EXPECT_EQ(bytes.count("block "), 5);
}

TEST_F(EditsWindowTest, IconsAnimateAtEachSize) {
  Open(DELETED_CARD);
  ASSERT_EQ(Name(0), "BASCUS-94194GT"); // three icon frames
  struct Row {
    unsigned id;
    int pixels;
  };
  // Icons are 16 pixels wide at 1x, so 3x is 48. 3x runs first and 1x last, and each must check
  // its own menu item.
  constexpr Row rows[] = {{CMD_ICON_3X, 48}, {CMD_ICON_2X, 32}, {CMD_ICON_1X, 16}};
  for (const Row& row : rows) {
    Run(row.id);
    EXPECT_EQ(List()->iconSize(), QSize(row.pixels, row.pixels)) << row.pixels;
    // Checks the picture itself as well as the space the list gives it. value(0) yields an invalid
    // size for an icon without a picture, so the check fails instead of reading past an empty
    // list.
    EXPECT_EQ(List()->topLevelItem(0)->icon(0).availableSizes().value(0), QSize(row.pixels, row.pixels))
        << row.pixels;
    EXPECT_EQ(common::MenuItemState(m_window->Menus(), row.id) & common::MENU_CHECKED, common::MENU_CHECKED);
    // The animated row goes through its frames; the still one stays on its first.
    bool seen[3] = {};
    // Up to 400 waits of 10 ms, about 4 seconds. Three frames at 183 ms each go round in roughly
    // 0.55 seconds, so the limit leaves ample room.
    for (int round = 0; round < 400 && !(seen[0] && seen[1] && seen[2]); ++round) { // hang guard
      const int frame = m_window->Pane()->ShownFrame(0);
      // The frame indexes seen[3] below, so a value out of range has to end the test here.
      ASSERT_GE(frame, 0);
      ASSERT_LT(frame, 3);
      seen[frame] = true;
      QTest::qWait(10);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << row.pixels;
    EXPECT_EQ(m_window->Pane()->ShownFrame(1), 0) << row.pixels;
  }
  // Show Icon off: no icon, no animation.
  Run(CMD_SHOW_ICON);
  EXPECT_TRUE(List()->topLevelItem(0)->icon(0).isNull());
  // -1 stands for a row that shows no frame, as distinct from 0, the first frame.
  EXPECT_EQ(m_window->Pane()->ShownFrame(0), -1);
}

// A card whose saves have icons of 1, 2 and 3 frames.
constexpr char ANIMATED_CARD[] = "memcardpro-9-MemoryCard2-1.mcd";

// Whether every icon of the list holds the frames its flag counts and,
// with `whole` false, whether each holds its first frame alone.
void ExpectFramesHeld(const CardWindow& window, bool whole, const char* when) {
  SlotPane& pane = *window.Pane();
  for (int row = 0; row < pane.List()->topLevelItemCount(); ++row) {
    // Takes row and record index as the same, so it may be called only while the list is unsorted
    // and shows no deleted saves. An icon with a single frame passes with either value of `whole`.
    const auto& record = window.Records()[static_cast<size_t>(row)];
    const int frames = static_cast<int>(IconFrameCount(record.IconFlag()));
    EXPECT_EQ(pane.HeldFrames(row), whole ? frames : 1) << when << ": row " << row;
  }
}

TEST_F(EditsWindowTest, AnimatedIconsShowTheirFirstFrameUntilTheOtherFramesCome) {
  Open(ANIMATED_CARD);
  ASSERT_EQ(List()->topLevelItemCount(), 13);
  // Open has settled the window, so the step that fetches the other frames is already over.
  EXPECT_FALSE(m_window->MoreFramesDue());
  ExpectFramesHeld(*m_window, true, "after the first listing");
  // A listing whose step cannot have the link (an operation holds it).
  m_window->Command(CMD_REFRESH);
  m_window->JoinWorker();
  // The claim has to fall between these two calls. Before JoinWorker the listing may still need
  // the link; processEvents delivers the finished listing and starts the step for the other
  // frames, which must find the link taken.
  auto blocker = LinkClaim::Try(m_rig->rig.link);
  ASSERT_TRUE(blocker);
  QCoreApplication::processEvents();
  ASSERT_EQ(List()->topLevelItemCount(), 13);
  EXPECT_TRUE(m_window->MoreFramesDue());
  ExpectFramesHeld(*m_window, false, "while the link is busy");
  // Every icon stays on its first frame meanwhile.
  for (int round = 0; round < 40; ++round) {
    for (int row = 0; row < 13; ++row) ASSERT_EQ(m_window->Pane()->ShownFrame(row), 0) << row;
    QTest::qWait(10);
  }
  blocker->Release();
  // Nothing is sent to the window here: it has to try again by itself once the link is free.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->MoreFramesDue(); }, 10000)); // hang guard
  ExpectFramesHeld(*m_window, true, "once the link was free");
  // Row 2 has three frames, row 7 two: each goes through all of them.
  for (const int row : {2, 7}) {
    const int frames = static_cast<int>(IconFrameCount(m_window->Records()[size_t(row)].IconFlag()));
    std::vector<bool> seen(static_cast<size_t>(frames));
    for (int round = 0; round < 400 && std::find(seen.begin(), seen.end(), false) != seen.end(); ++round) {
      const int frame = m_window->Pane()->ShownFrame(row);
      ASSERT_GE(frame, 0);
      ASSERT_LT(frame, frames);
      seen[size_t(frame)] = true;
      QTest::qWait(10);
    }
    EXPECT_EQ(std::find(seen.begin(), seen.end(), false), seen.end()) << "row " << row;
  }
}

TEST_F(EditsWindowTest, ACommandRightAfterAListingIsCarriedOut) {
  // A slow cable, so that the step after the listing is still reading when
  // the command comes.
  auto options = test::CardsInSlots(ANIMATED_CARD);
  // At this rate 1000 bytes take 50 ms, so the frames still to be read keep the step busy well
  // past the next command.
  options.faults.bytes_per_second = 20000;
  Open(options);
  ASSERT_EQ(List()->topLevelItemCount(), 13);
  const std::string gone = m_window->Records()[0].Name();
  struct Row {
    const char* name;
    unsigned id;
    bool asks;
    size_t files; // on the card afterwards
  };
  // The rows build on each other: Delete File takes the 13 saves to 12, and Refresh then has to
  // find the same 12.
  const Row rows[] = {{"Delete File", CMD_DELETE_FILE, true, 12}, {"Refresh", CMD_REFRESH, false, 12}};
  for (const Row& row : rows) {
    m_window->Command(CMD_REFRESH);
    m_window->JoinWorker();
    QCoreApplication::processEvents(); // the list shows; its step begins
    // Makes sure the command really meets a step in progress; without this the test could pass on
    // an idle link.
    ASSERT_TRUE(m_window->MoreFramesDue()) << row.name;
    Select(0);
    // Only the delete asks. An answer queued for Refresh would stay unused.
    if (row.asks) m_ui.QueueAnswer(Answer::Ok);
    m_window->Command(row.id);
    Settle();
    const auto& boxes = m_ui.BoxTexts();
    // The command must wait for the step or take over from it, and not end in the box that says
    // the link stayed busy.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), std::string(messages::LINK_STAYED_BUSY)), 0) << row.name;
    // The card itself is counted as well as the list, so a delete that changed the window alone
    // would be noticed.
    EXPECT_EQ(m_rig->Files(0).size(), row.files) << row.name;
    EXPECT_EQ(static_cast<size_t>(List()->topLevelItemCount()), row.files) << row.name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->MoreFramesDue(); }, 10000)) << row.name; // hang guard
    ExpectFramesHeld(*m_window, true, row.name);
  }
  EXPECT_NE(m_rig->Files(0)[0].name, gone);
}

TEST_F(EditsWindowTest, TheListGrowsWithTheWindow) {
  Open(DELETED_CARD);
  EXPECT_EQ(List()->size(), QSize(LIST_WIDTH, LIST_HEIGHT));
  // The starting layout is checked first, so that the sizes after the resize are measured from
  // known values.
  EXPECT_EQ(m_window->Status()->geometry().top(), CLIENT_HEIGHT_ABOVE_STATUS);
  m_window->resize(m_window->width() + 200, m_window->height() + 100);
  QApplication::processEvents();
  // The list takes the whole of the extra 200 by 100 pixels; the status line moves down by 100 and
  // widens by 200.
  EXPECT_EQ(List()->size(), QSize(LIST_WIDTH + 200, LIST_HEIGHT + 100));
  EXPECT_EQ(m_window->Status()->geometry().top(), CLIENT_HEIGHT_ABOVE_STATUS + 100);
  EXPECT_EQ(m_window->Status()->width(), CLIENT_WIDTH + 200);
}

} // namespace
} // namespace cardvault
