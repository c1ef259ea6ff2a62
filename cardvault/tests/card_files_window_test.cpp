// The main window offscreen with card files of its own: opened from the
// command line and the File menu, both slots side by side, saves dragged
// between the lists and files dropped from the desktop.

// The simulated card service first: Qt's keyword macros (`slots`) would
// change the meaning of its headers.
#include "cardvault/tests/session_rig.h"

#include "cardvault/app/card_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "cardfile/card_container.h"
#include "cardfile/save_container.h"
#include "cardvault/app/slot_pane.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_files.h"
#include "cardvault/core/directory_frames.h"
#include "cardvault/tests/settle_window.h"
#include "cartsim/card/memory_card.h"
#include "common/menu_items.h"
#include "link/builtin_console.h"
#include "link/tests/settings_folder.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"

namespace cardvault {
namespace {

using platform::Answer;
using test::ReadBack;
using test::TempFolder;

std::string Format(const std::string& name) { return std::string(SUITE_SHARED_DATA) + "/formats/" + name; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(base::WriteFileAtomically(path, bytes)) << path;
}

// The saves' names on the card file at `path`, in card order.
std::vector<std::string> NamesOnCardFile(const std::string& path) {
  const auto file = cardfile::LoadCardFile(path);
  if (!file) return {};
  const auto card = cartsim::MemoryCard::FromImage(file->card);
  std::vector<std::string> names;
  if (card)
    for (const cartsim::CardFile& saved : card->Files()) names.push_back(saved.name);
  return names;
}

QMimeData* FilesDropped(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data->setUrls(urls);
  return data;
}

class CardFilesWindowTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cardvault_card_files_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  // Copies of real cards the window may write to.
  std::string CardCopy(const std::string& real, const std::string& name) {
    const std::string path = m_folder.Path(name);
    std::filesystem::copy_file(test::RealCard(real), path);
    return path;
  }

  // The window as `cardvault FILES...` opens it, on the built-in cartridge.
  void Open(std::vector<std::string> card_files) {
    m_window.reset();
    m_session.reset();
    m_link = std::make_unique<comms::LinkRecord>();
    comms::ReadRegComms(*m_link, 0);
    comms::SetCommsPort(*m_link);
    m_session = std::make_unique<CardSession>(*m_link);
    m_window = std::make_unique<CardWindow>(
        *m_session, m_ui, [this] { ++m_closed; }, CardWindowTiming{}, std::move(card_files));
    m_window->show();
    Settle();
  }
  void TearDown() override {
    m_window.reset();
    m_session.reset();
    if (m_link) comms::RestoreCommsPort(*m_link);
    m_link.reset();
  }

  void Settle() { test::SettleWindow(*m_window, *m_link); }
  void Run(unsigned id) {
    m_window->Command(id);
    Settle();
  }
  int Count(uint8_t slot) const { return m_window->PaneOf(slot)->List()->topLevelItemCount(); }
  QString Name(uint8_t slot, int row) const {
    QTreeWidgetItem* item = m_window->PaneOf(slot)->List()->topLevelItem(row);
    return item ? item->text(0) : QString();
  }
  std::string Title() const { return m_window->windowTitle().toStdString(); }

  const linktest::SettingsFolder m_config{std::nullopt};
  TempFolder m_folder;
  platform::ScriptedInteractions m_ui;
  std::unique_ptr<comms::LinkRecord> m_link;
  std::unique_ptr<CardSession> m_session;
  std::unique_ptr<CardWindow> m_window;
  int m_closed = 0;
};

TEST_F(CardFilesWindowTest, OpensWithTwoCardFilesAndListsBothSideBySide) {
  const std::string first = CardCopy("epsxe000.mcr", "first.mcr");
  const std::string second = CardCopy("castlevania-chronicles-usa.mcd", "second.mcd");
  Open({first, second});
  EXPECT_TRUE(m_ui.Shown().empty());
  EXPECT_EQ(Count(0), 7);
  EXPECT_EQ(Title(), "CardVault - first.mcr");
  EXPECT_TRUE(m_window->PaneOf(0)->isVisible());
  EXPECT_FALSE(m_window->PaneOf(1)->isVisible());
  // Change SLOT still shows the other card in the single view.
  QTest::keyClick(m_window->List(), Qt::Key_C);
  Settle();
  EXPECT_EQ(m_window->ManagedSlot(), 1);
  EXPECT_EQ(Count(1), 2);
  EXPECT_EQ(Title(), "CardVault - second.mcd");
  QTest::keyClick(m_window->List(), Qt::Key_C);
  Settle();

  // Key B: both panes, each listed with its status.
  QTest::keyClick(m_window->List(), Qt::Key_B);
  Settle();
  ASSERT_TRUE(m_window->SideBySide());
  EXPECT_EQ(common::MenuItemState(m_window->Menus(), CMD_SIDE_BY_SIDE) & common::MENU_CHECKED,
            common::MENU_CHECKED);
  EXPECT_TRUE(m_window->PaneOf(0)->isVisible());
  EXPECT_TRUE(m_window->PaneOf(1)->isVisible());
  EXPECT_EQ(Count(0), 7);
  EXPECT_EQ(Count(1), 2);
  EXPECT_EQ(m_window->PaneOf(0)->Status()->Text(0), "   slot1");
  EXPECT_EQ(m_window->PaneOf(1)->Status()->Text(0), "   slot2");
  EXPECT_FALSE(m_window->PaneOf(1)->List()->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(Title(), "CardVault - first.mcr | second.mcd");
  // A click in the right pane manages slot 2, and keeps the row clicked.
  QTreeWidget* right = m_window->PaneOf(1)->List();
  QTest::mouseClick(right->viewport(), Qt::LeftButton, {},
                    right->visualItemRect(right->topLevelItem(1)).center());
  ASSERT_EQ(m_window->PaneOf(1)->SelectedRow(), 1) << "before listing";
  Settle();
  EXPECT_EQ(m_window->ManagedSlot(), 1);
  EXPECT_EQ(m_window->Pane()->SelectedRow(), 1);
  EXPECT_EQ(Count(0), 7);
  // Change SLOT goes back to slot 1, both panes staying.
  Run(CMD_CHANGE_SLOT);
  EXPECT_EQ(m_window->ManagedSlot(), 0);
  EXPECT_TRUE(m_window->PaneOf(1)->isVisible());
  Run(CMD_SIDE_BY_SIDE);
  EXPECT_FALSE(m_window->PaneOf(1)->isVisible());
  EXPECT_EQ(Count(0), 7);

  // Both files are recent files, the newest first, kept in the settings.
  const std::vector<std::string> recent = {AbsoluteCardPath(second), AbsoluteCardPath(first)};
  EXPECT_EQ(m_window->Settings().recent, recent);
  EXPECT_EQ(LoadVaultSettings().recent, recent);
  // Changes go to the files, in their own containers.
  m_ui.QueueAnswer(Answer::Ok);
  m_window->PaneOf(0)->List()->setCurrentItem(m_window->PaneOf(0)->List()->topLevelItem(0));
  Run(CMD_DELETE_FILE);
  EXPECT_EQ(NamesOnCardFile(first).size(), 6u);
}

// Bad card files, at start and from File > Open: the reason in a box,
// and the slot keeps its card.
TEST_F(CardFilesWindowTest, BadCardFilesAreRefusedWithTheReasonAndNothingChanges) {
  const std::string first = CardCopy("epsxe000.mcr", "first.mcr");
  mkdir(m_folder.Path("folder.mcr").c_str(), 0700);
  mkfifo(m_folder.Path("fifo.mcr").c_str(), 0600);
  {
    const int fd = ::open(m_folder.Path("huge.mcr").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
    ::close(fd);
  }
  std::filesystem::copy_file(Format("mcs/cc.mcs"), m_folder.Path("save.mcs"));
  m_ui.QueueAnswer(Answer::Ok);
  Open({first, m_folder.Path("folder.mcr")});
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|" + *comms::CardFileProblem(m_folder.Path("folder.mcr")));
  EXPECT_EQ(comms::CurrentPortSettings(*m_link).card_paths[1], "");
  EXPECT_EQ(Count(0), 7);
  for (const char* name : {"fifo.mcr", "huge.mcr", "save.mcs"}) {
    m_ui.ClearShown();
    m_ui.QueueFile(m_folder.Path(name));
    m_ui.QueueAnswer(Answer::Ok);
    Run(CMD_OPEN_CARD_FILE);
    ASSERT_EQ(m_ui.BoxTexts().size(), 1u) << name;
    EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|" + *comms::CardFileProblem(m_folder.Path(name))) << name;
    EXPECT_EQ(comms::CurrentPortSettings(*m_link).card_paths[0], AbsoluteCardPath(first)) << name;
    EXPECT_EQ(Title(), "CardVault - first.mcr") << name;
    EXPECT_EQ(Count(0), 7) << name;
  }
  EXPECT_EQ(m_window->Settings().recent, std::vector<std::string>{AbsoluteCardPath(first)});
}

TEST_F(CardFilesWindowTest, FileMenuOpensNewAndRecentCardFiles) {
  Open({});
  EXPECT_EQ(Title(), "CardVault - built-in simulated cartridge");
  QMenu* file = platform::SubmenuAt(m_window->Menus(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->title(), "File");
  EXPECT_EQ(platform::SubmenuAt(m_window->Menus(), COMMAND_MENU_INDEX)->title(), "Command");
  EXPECT_EQ(platform::FindMenuCommand(file, CMD_OPEN_CARD_FILE)->text(), "Open Card File...");
  EXPECT_EQ(platform::FindMenuCommand(file, CMD_NEW_CARD_FILE)->text(), "New Card File...");
  EXPECT_EQ(platform::FindMenuCommand(file, CMD_CLOSE)->text(), "Close");

  // File > Open: a card file into the slot shown, with the formats' filters.
  const std::string diablo = CardCopy("diablo-japan.mcd", "diablo.mcd");
  m_ui.QueueFile(diablo);
  Run(CMD_OPEN_CARD_FILE);
  ASSERT_EQ(m_ui.Shown().size(), 1u);
  const platform::FileRequest& open = m_ui.Shown()[0].request;
  EXPECT_EQ(m_ui.Shown()[0].caption, "Open Card File");
  EXPECT_FALSE(open.save);
  ASSERT_EQ(open.filters.size(), 3u);
  EXPECT_EQ(open.filters[0].text.rfind("Memory card files (*.mcr *.mcd *.gme *.vmp", 0), 0u)
      << open.filters[0].text;
  EXPECT_NE(open.filters[0].pattern.find("*.vgs"), std::string::npos);
  EXPECT_EQ(open.filters[1].text, "Save files (*.mcs *.psv *.srm *.raw)");
  EXPECT_EQ(open.filters[2].text, "ALL FILES(*.*)");
  EXPECT_EQ(Count(0), 3);
  EXPECT_EQ(Title(), "CardVault - diablo.mcd");

  // New Card File: an empty card, written now in its extension's container.
  m_ui.ClearShown();
  const std::string fresh = m_folder.Path("fresh.gme");
  m_ui.QueueFile(fresh);
  Run(CMD_NEW_CARD_FILE);
  EXPECT_TRUE(m_ui.Shown()[0].request.save);
  EXPECT_TRUE(m_ui.Shown()[0].request.overwrite_prompt);
  const auto written = cardfile::LoadCardFile(fresh);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->container, cardfile::CardContainer::Gme);
  EXPECT_EQ(written->card, FormattedCardImage());
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Title(), "CardVault - fresh.gme");

  // The recent files, newest first; a file that went is dropped when the
  // menu is next shown; choosing one opens it.
  const std::string gone = CardCopy("epsxe000.mcr", "gone.mcr");
  m_ui.QueueFile(gone);
  Run(CMD_OPEN_CARD_FILE);
  std::filesystem::remove(gone);
  m_ui.QueueFile(diablo);
  Run(CMD_OPEN_CARD_FILE);
  m_window->UpdateMenuStates();
  QAction* newest = platform::FindMenuCommand(file, CMD_RECENT_FIRST);
  QAction* older = platform::FindMenuCommand(file, CMD_RECENT_FIRST + 1);
  QAction* third = platform::FindMenuCommand(file, CMD_RECENT_FIRST + 2);
  EXPECT_TRUE(newest->isVisible());
  EXPECT_EQ(newest->text(), "&1 " + QString::fromStdString(AbsoluteCardPath(diablo)));
  EXPECT_EQ(older->text(), "&2 " + QString::fromStdString(AbsoluteCardPath(fresh)));
  EXPECT_FALSE(third->isVisible());
  EXPECT_EQ(LoadVaultSettings().recent,
            (std::vector<std::string>{AbsoluteCardPath(diablo), AbsoluteCardPath(fresh)}));
  Run(CMD_RECENT_FIRST + 1);
  EXPECT_EQ(Title(), "CardVault - fresh.gme");
  EXPECT_EQ(Count(0), 0);

  Run(CMD_CLOSE);
  EXPECT_EQ(m_closed, 1);
}

// A save dragged from one list and dropped on the other is copied there,
// with Copy to Other Slot's question; dragged out, it is a file in the
// default format with the save's name.
TEST_F(CardFilesWindowTest, ADragBetweenTheListsCopiesAndADragOutIsAFile) {
  const std::string first = CardCopy("castlevania-chronicles-usa.mcd", "first.mcd");
  const std::string second = CardCopy("castlevania-chronicles-usa.mcd", "second.mcd");
  Open({first, second});
  Run(CMD_SIDE_BY_SIDE);
  ASSERT_EQ(Count(1), 2);
  // Cancel: nothing changes on the card dropped on.
  {
    std::unique_ptr<QMimeData> drag(m_window->DragData(0, 0));
    ASSERT_NE(drag, nullptr);
    m_ui.QueueAnswer(Answer::Cancel);
    m_window->Drop(1, *drag);
    Settle();
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{"cardvault|This file already exists. Overwrite?"});
    EXPECT_EQ(ReadBack(second), ReadBack(test::RealCard("castlevania-chronicles-usa.mcd")));
  }
  // A card with another save: the drop copies without a question.
  m_ui.ClearShown();
  const std::string diablo = CardCopy("diablo-japan.mcd", "diablo.mcd");
  ASSERT_TRUE(m_window->OpenCardFile(0, diablo));
  Settle();
  ASSERT_EQ(Count(0), 3);
  std::unique_ptr<QMimeData> drag(m_window->DragData(0, 2));
  m_window->Drop(1, *drag);
  Settle();
  EXPECT_TRUE(m_ui.BoxTexts().empty());
  const auto names = NamesOnCardFile(second);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(QString::fromStdString(names[2]), Name(0, 2));
  EXPECT_EQ(Count(1), 3);
  EXPECT_EQ(m_window->PaneOf(1)->Status()->Text(1), "");
  // Dropped back on its own list, nothing happens.
  m_window->Drop(0, *drag);
  Settle();
  EXPECT_EQ(Count(0), 3);

  // Out to the file manager: a .mcs file named after the save, holding it.
  const QList<QUrl> urls = drag->urls();
  ASSERT_EQ(urls.size(), 1);
  const std::string out = QFile::encodeName(urls[0].toLocalFile()).toStdString();
  EXPECT_EQ(std::filesystem::path(out).filename().string(), Name(0, 2).toStdString() + ".mcs");
  const auto bytes = ReadBack(out);
  const auto read = cardfile::ReadSaveFile(bytes, out);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->format, cardfile::SaveFormat::Mcs);
  EXPECT_EQ(QString::fromStdString(read->save.name), Name(0, 2));
  // The folder is the user's alone, and goes with the window.
  struct stat info {};
  ASSERT_EQ(stat(std::filesystem::path(out).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  m_window.reset();
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Files dropped on a list: saves of every format uploaded one after
// another through Upload File's checks and questions; a card file loads.
TEST_F(CardFilesWindowTest, DroppedSaveFilesUploadOneAfterAnother) {
  const std::string first = CardCopy("epsxe000.mcr", "first.mcr");
  Open({first});
  mkdir(m_folder.Path("folder").c_str(), 0700);
  WriteBytes(m_folder.Path("notes.txt"), {'h', 'i'});
  const std::vector<std::string> dropped = {Format("mcs/thx.mcs"), m_folder.Path("folder"),
                                            m_folder.Path("notes.txt"), Format("psv/sfex2plus.psv"),
                                            Format("rawsave/thps4-BASLUS-01485PNMOG01.srm")};
  const auto before = NamesOnCardFile(first);
  std::unique_ptr<QMimeData> data(FilesDropped(dropped));
  m_ui.QueueAnswer(Answer::Ok);     // the folder's refusal
  m_ui.QueueAnswer(Answer::Cancel); // notes.txt: not MC data, given up
  m_window->Drop(0, *data);
  Settle();
  EXPECT_EQ(m_ui.BoxTexts(), (std::vector<std::string>{"cardvault|" + m_folder.Path("folder") +
                                                           ": expected a regular file, found a folder",
                                                       "cardvault|This File is not MC Data."}));
  const auto after = NamesOnCardFile(first);
  ASSERT_EQ(after.size(), before.size() + 3);
  EXPECT_EQ(after.back(), "BASLUS-01485PNMOG01");
  EXPECT_EQ(Count(0), static_cast<int>(after.size()));
  EXPECT_EQ(m_window->DropsWaiting(), 0u);

  // The same saves again: each asks before replacing its namesake.
  m_ui.ClearShown();
  std::unique_ptr<QMimeData> again(FilesDropped({Format("mcs/thx.mcs"), Format("psv/sfex2plus.psv")}));
  m_ui.QueueAnswer(Answer::Cancel);
  m_ui.QueueAnswer(Answer::Ok);
  m_window->Drop(0, *again);
  Settle();
  EXPECT_EQ(m_ui.BoxTexts(), (std::vector<std::string>{"cardvault|This file already exists. Overwrite?",
                                                       "cardvault|This file already exists. Overwrite?"}));
  EXPECT_EQ(NamesOnCardFile(first).size(), after.size());

  // A card file dropped loads into the slot dropped on.
  m_ui.ClearShown();
  const std::string diablo = CardCopy("diablo-japan.mcd", "diablo.mcd");
  std::unique_ptr<QMimeData> card(FilesDropped({diablo}));
  m_window->Drop(0, *card);
  Settle();
  EXPECT_EQ(Count(0), 3);
  EXPECT_EQ(Title(), "CardVault - diablo.mcd");
}

// Download File proposes the save's name with the default format's
// extension; Option > Save Format changes it, and it is kept.
TEST_F(CardFilesWindowTest, DownloadFileProposesTheSavesNameInTheDefaultFormat) {
  const std::string first = CardCopy("diablo-japan.mcd", "first.mcd");
  Open({first});
  m_window->PaneOf(0)->List()->setCurrentItem(m_window->PaneOf(0)->List()->topLevelItem(1));
  const std::string name = Name(0, 1).toStdString();
  m_ui.QueueFile(std::nullopt);
  Run(CMD_DOWNLOAD_FILE);
  Run(CMD_SAVE_FORMAT_FIRST + 1);
  m_ui.QueueFile(std::nullopt);
  Run(CMD_DOWNLOAD_FILE);
  ASSERT_EQ(m_ui.Shown().size(), 2u);
  EXPECT_EQ(m_ui.Shown()[0].request.proposed_name, name + ".mcs");
  EXPECT_EQ(m_ui.Shown()[1].request.proposed_name, name + ".psv");
  EXPECT_EQ(m_ui.Shown()[0].request.filters.front().text, "Save files (*.mcs *.psv *.srm *.raw)");
  EXPECT_EQ(m_ui.Shown()[0].request.filters.back().text, "ALL FILES(*.*)");
  EXPECT_EQ(LoadVaultSettings().save_extension, ".psv");
}

} // namespace
} // namespace cardvault
