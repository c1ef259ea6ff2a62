// The main window offscreen on the built-in cartridge: list contents, keys,
// menu states, status texts, message boxes and the files written.

// The simulated card service first: Qt's keyword macros (`slots`) would
// change the meaning of its headers.
#include "cardvault/tests/session_rig.h"

#include "cardvault/app/card_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "cardvault/app/window_ids.h"
#include "cardvault/tests/settle_window.h"
#include "cartsim/reader/reader_simulator.h"
#include "common/menu_items.h"
#include "link/tests/settings_folder.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"

// Leaks inside the system's font library, seen whenever Qt lays out text,
// are none of ours. (Read by LeakSanitizer when the tests run under it.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace cardvault {
namespace {

using linktest::Way;
using platform::Answer;
using test::ReadBack;
using test::TempFolder;

class CardWindowTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cardvault_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  void Open(const cartsim::ConsoleOptions& options, uint32_t timeout_ms = 3000,
            CardWindowTiming timing = {}) {
    m_window.reset();
    m_rig = std::make_unique<test::SessionRig>(Way::BuiltIn, options, timeout_ms);
    m_window = std::make_unique<CardWindow>(
        m_rig->session, m_ui, [this] { ++m_closed; }, timing);
    m_window->show();
    Settle();
  }
  void TearDown() override {
    m_window.reset();
    m_rig.reset();
  }

  void Settle() { test::SettleWindow(*m_window, m_rig->rig.link); }
  void Run(unsigned id) {
    m_window->Command(id);
    Settle();
  }
  QString Column(int row, int column) const {
    QTreeWidgetItem* item = m_window->List()->topLevelItem(row);
    return item ? item->text(column) : QString();
  }
  QString Message() const { return m_window->Status()->Text(1); }
  bool Greyed(unsigned id) {
    m_window->UpdateMenuStates();
    return (common::MenuItemState(m_window->Menus(), id) & common::MENU_GREYED) == common::MENU_GREYED;
  }
  void Select(int row) { m_window->List()->setCurrentItem(m_window->List()->topLevelItem(row)); }

  platform::ScriptedInteractions m_ui;
  std::unique_ptr<test::SessionRig> m_rig;
  std::unique_ptr<CardWindow> m_window;
  int m_closed = 0;
};

TEST_F(CardWindowTest, StartsListingARealCardWithTitlesSizesAndIcons) {
  Open(test::CardsInSlots("m1-japanese.mcd"));
  QTreeWidget* list = m_window->List();
  ASSERT_EQ(list->topLevelItemCount(), 10);
  EXPECT_EQ(list->headerItem()->text(0), "File Name");
  EXPECT_EQ(list->headerItem()->text(1), "Comments");
  EXPECT_EQ(list->headerItem()->text(2), "Size");
  EXPECT_EQ(m_window->Status()->Text(0), "   slot1");
  EXPECT_EQ(Message(), "");
  const auto files = m_rig->Files(0);
  int japanese = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Column(i, 0).toStdString(), files[size_t(i)].name);
    EXPECT_EQ(Column(i, 2), QString::number(files[size_t(i)].size / 8192));
    EXPECT_FALSE(Column(i, 1).contains(QChar(0xFFFD))) << Column(i, 1).toStdString();
    for (QChar c : Column(i, 1))
      if (c.unicode() >= 0x3000) {
        ++japanese;
        break;
      }
    EXPECT_FALSE(list->topLevelItem(i)->icon(0).isNull()) << i;
  }
  EXPECT_GE(japanese, 6); // six saves with kanji and kana titles
  EXPECT_EQ(m_window->UsedBlocks(), 14u);
  // "Show Icon" off takes the icons away without listing again.
  m_window->Command(CMD_SHOW_ICON);
  EXPECT_TRUE(list->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(list->topLevelItemCount(), 10);
  Run(CMD_SHOW_ICON);
  EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
}

// A damaged port settings file is told at start, before the first listing:
// the file, the line and the reason; a good or missing file is not. No
// goes on with the built-in cartridge, which the title names.
TEST_F(CardWindowTest, TellsADamagedSettingsFileAtStartAndNamesThePortInTheTitle) {
  for (const linktest::SettingsFileRow& row : linktest::SETTINGS_FILE_ROWS) {
    const linktest::SettingsFolder folder(row.text);
    m_window.reset();
    m_rig = std::make_unique<test::SessionRig>(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
    ASSERT_TRUE(comms::ReadRegComms(m_rig->rig.link, 0)) << row.name;
    m_ui.ClearShown();
    if (row.damage) m_ui.QueueAnswer(Answer::No);
    m_window = std::make_unique<CardWindow>(m_rig->session, m_ui);
    m_window->show();
    Settle();
    if (row.damage) {
      ASSERT_EQ(m_ui.Shown().size(), 1u) << row.name;
      EXPECT_EQ(m_ui.Shown()[0].caption, "cardvault") << row.name;
      EXPECT_EQ(m_ui.Shown()[0].buttons, platform::Buttons::YesNo) << row.name;
      EXPECT_NE(m_ui.Shown()[0].text.find(folder.Path() + row.damage), std::string::npos)
          << row.name << ": " << m_ui.Shown()[0].text;
    } else {
      EXPECT_TRUE(m_ui.Shown().empty()) << row.name;
    }
    EXPECT_EQ(m_window->windowTitle(), "CardVault - built-in simulated cartridge") << row.name;
    EXPECT_EQ(m_window->List()->topLevelItemCount(), 7) << row.name;
  }
}

TEST_F(CardWindowTest, KeyCSwitchesSlotsAndXCloses) {
  Open(test::CardsInSlots("epsxe000.mcr", "castlevania-chronicles-usa.mcd"));
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  QTest::keyClick(m_window->List(), Qt::Key_C);
  Settle();
  EXPECT_EQ(m_window->Status()->Text(0), "   slot2");
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 2);
  QTest::keyClick(m_window->List(), Qt::Key_C);
  Settle();
  EXPECT_EQ(m_window->Status()->Text(0), "   slot1");
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 7);
  // Other keys are taken without effect.
  Select(0);
  QTest::keyClick(m_window->List(), Qt::Key_Down);
  EXPECT_EQ(m_window->List()->indexOfTopLevelItem(m_window->List()->currentItem()), 0);
  QTest::keyClick(m_window->List(), Qt::Key_X);
  EXPECT_EQ(m_closed, 1);
}

TEST_F(CardWindowTest, MenuItemsFollowSelectionCardAndPocketStation) {
  auto options = test::CardsInSlots("epsxe000.mcr");
  options.card_inserted[1] = false;
  Open(options);
  for (unsigned id : {CMD_DOWNLOAD_FILE, CMD_DOWNLOAD_ICON, CMD_DELETE_FILE}) EXPECT_TRUE(Greyed(id)) << id;
  for (unsigned id : {CMD_DOWNLOAD_CARD, CMD_UPLOAD_FILE, CMD_UPLOAD_CARD}) EXPECT_FALSE(Greyed(id)) << id;
  for (unsigned id : {CMD_KERNEL_ROM, CMD_SERIAL_ID, CMD_SET_TIME, CMD_BROWSE_PK})
    EXPECT_TRUE(Greyed(id)) << id;
  Select(1);
  for (unsigned id : {CMD_DOWNLOAD_FILE, CMD_DOWNLOAD_ICON, CMD_DELETE_FILE}) EXPECT_FALSE(Greyed(id)) << id;
  EXPECT_EQ(common::MenuItemState(m_window->Menus(), CMD_SHOW_ICON) & common::MENU_CHECKED,
            common::MENU_CHECKED);
  EXPECT_EQ(common::MenuItemState(m_window->Menus(), CMD_AUTO_CHECK) & common::MENU_CHECKED,
            common::MENU_CHECKED);

  Run(CMD_CHANGE_SLOT);
  EXPECT_EQ(Message(), "NO CARD");
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 0);
  for (unsigned id : {CMD_DOWNLOAD_CARD, CMD_UPLOAD_FILE, CMD_UPLOAD_CARD}) EXPECT_TRUE(Greyed(id)) << id;
}

TEST_F(CardWindowTest, PocketStationItemsOnlyForAPocketStation) {
  auto options = test::CardsInSlots("epsxe000.mcr");
  options.pocketstation_slot = 1;
  Open(options);
  EXPECT_TRUE(Greyed(CMD_BROWSE_PK));
  Run(CMD_CHANGE_SLOT);
  for (unsigned id : {CMD_KERNEL_ROM, CMD_SERIAL_ID, CMD_SET_TIME, CMD_BROWSE_PK})
    EXPECT_FALSE(Greyed(id)) << id;
}

TEST_F(CardWindowTest, DownloadsWriteTheFilesAndSayDone) {
  Open(test::CardsInSlots("diablo-japan.mcd"));
  TempFolder folder;
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 3);
  Select(1);
  m_ui.QueueFile(folder.Path("one.sav"));
  Run(CMD_DOWNLOAD_FILE);
  EXPECT_EQ(Message(), "done.");
  const auto data = m_rig->FileData(0, 1);
  const auto save = ReadBack(folder.Path("one.sav"));
  ASSERT_EQ(save.size(), 54 + data.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(save.data())), m_rig->Files(0)[1].name);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), save.begin() + 54));

  m_ui.QueueFile(folder.Path("card.dat"));
  Run(CMD_DOWNLOAD_CARD);
  EXPECT_EQ(ReadBack(folder.Path("card.dat")), m_rig->CardBytes(0));
  m_ui.QueueFile(folder.Path("icon.bmp"));
  Run(CMD_DOWNLOAD_ICON);
  EXPECT_GE(ReadBack(folder.Path("icon.bmp")).size(), 246u);

  const auto& shown = m_ui.Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Save Data to File");
  EXPECT_TRUE(shown[0].request.save);
  EXPECT_TRUE(shown[0].request.overwrite_prompt);
  EXPECT_EQ(shown[1].caption, "Save Entire Card to File");
  EXPECT_EQ(shown[1].request.default_extension, "dat");
  EXPECT_EQ(shown[2].caption, "Convert from PS Icon to BMP File");

  // A cancelled chooser ends the command and frees the link.
  m_ui.QueueFile(std::nullopt);
  Run(CMD_DOWNLOAD_CARD);
  EXPECT_EQ(m_rig->rig.link.busy.load(), 0u);
}

// What the window does to a card in a USB card reader (here the simulated
// reader on a pseudo-terminal) it does to the same image as a card file:
// the same listing, the same files downloaded, and the same card after a
// delete and an upload.
TEST_F(CardWindowTest, ACardInAReaderIsManagedLikeTheSameCardFile) {
  for (const char* card : {"diablo-japan.mcd", "m1-japanese.mcd"}) {
    struct Outcome {
      std::vector<QString> listed;
      std::vector<uint8_t> save, card_before, card_after;
      std::vector<std::string> messages;
    };
    const auto manage = [&](const cartsim::ConsoleOptions& options) {
      Outcome outcome;
      TempFolder folder;
      Open(options);
      for (int row = 0; row < m_window->List()->topLevelItemCount(); ++row)
        for (int column = 0; column < 3; ++column) outcome.listed.push_back(Column(row, column));
      Select(1);
      m_ui.QueueFile(folder.Path("one.sav"));
      Run(CMD_DOWNLOAD_FILE);
      outcome.messages.push_back(Message().toStdString());
      m_ui.QueueFile(folder.Path("before.mcr"));
      Run(CMD_DOWNLOAD_CARD);
      Select(0);
      m_ui.QueueAnswer(Answer::Ok);
      Run(CMD_DELETE_FILE);
      m_ui.QueueFile(folder.Path("one.sav"));
      m_ui.QueueAnswer(Answer::Ok); // the save of that name is replaced
      Run(CMD_UPLOAD_FILE);
      outcome.messages.push_back(Message().toStdString());
      m_ui.QueueFile(folder.Path("after.mcr"));
      Run(CMD_DOWNLOAD_CARD);
      outcome.save = ReadBack(folder.Path("one.sav"));
      outcome.card_before = ReadBack(folder.Path("before.mcr"));
      outcome.card_after = ReadBack(folder.Path("after.mcr"));
      m_window.reset();
      m_rig.reset();
      return outcome;
    };
    const Outcome file = manage(test::CardsInSlots(card));

    auto created = cartsim::ReaderSimulator::Create(ReadBack(test::RealCard(card)));
    ASSERT_TRUE(created) << created.Failure().Message();
    std::unique_ptr<cartsim::ReaderSimulator> reader = std::move(*created);
    std::thread serving([&] { reader->Serve(); });
    cartsim::ConsoleOptions options = test::CardsInSlots(card);
    options.card_paths[0] = reader->Path();
    options.cards_in_memory = false; // written through to the reader
    const Outcome through_reader = manage(options);
    reader->Stop();
    serving.join();

    EXPECT_FALSE(file.listed.empty()) << card;
    EXPECT_EQ(through_reader.listed, file.listed) << card;
    EXPECT_EQ(through_reader.messages, file.messages) << card;
    EXPECT_FALSE(file.save.empty()) << card;
    EXPECT_EQ(through_reader.save, file.save) << card;
    EXPECT_EQ(through_reader.card_before, file.card_before) << card;
    EXPECT_EQ(through_reader.card_after, file.card_after) << card;
    EXPECT_NE(file.card_after, file.card_before) << card;
    // The reader's card itself holds the change.
    EXPECT_EQ(reader->Image(), file.card_after) << card;
  }
}

TEST_F(CardWindowTest, AFailedWriteIsAMessageBoxNeverDone) {
  Open(test::CardsInSlots("epsxe000.mcr"));
  m_window->Status()->SetText(1, "");
  m_ui.QueueFile("/nonexistent-folder/card.dat");
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_DOWNLOAD_CARD);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_NE(m_ui.BoxTexts()[0].find("cardvault|/nonexistent-folder/card.dat: "), std::string::npos)
      << m_ui.BoxTexts()[0];
  EXPECT_EQ(Message(), "");
}

TEST_F(CardWindowTest, UploadFileRefusalsAndOverwrite) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd"));
  TempFolder folder;
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 2);
  const std::string existing = m_rig->Files(0)[1].name;

  // A name header alone is not MC data; Retry asks again, Cancel ends.
  std::string header = existing;
  header.resize(54, '\0');
  std::ofstream(folder.Path("short.sav"), std::ios::binary).write(header.data(), 54);
  m_ui.QueueFile(folder.Path("short.sav"));
  m_ui.QueueAnswer(Answer::Retry);
  m_ui.QueueFile(std::nullopt);
  Run(CMD_UPLOAD_FILE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This File is not MC Data.");
  ASSERT_EQ(m_ui.Shown().size(), 3u);
  EXPECT_EQ(m_ui.Shown()[2].request.proposed_name, folder.Path("short.sav"));
  EXPECT_EQ(m_ui.Shown()[0].caption, "Upload from File");
  EXPECT_TRUE(m_ui.Shown()[0].request.must_exist);

  // The same name as a listed file asks first; OK replaces it.
  std::vector<uint8_t> save(54 + 8192, 0x77);
  std::fill_n(save.begin(), 54, 0);
  std::copy(existing.begin(), existing.end(), save.begin());
  save[54] = 'S';
  save[55] = 'C';
  std::ofstream(folder.Path("same.sav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  m_ui.ClearShown();
  m_ui.QueueFile(folder.Path("same.sav"));
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_UPLOAD_FILE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This file already exists. Overwrite?");
  // "done.", then the listing that follows clears the message part.
  EXPECT_EQ(Message(), "");
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 2);
  const auto files = m_rig->Files(0);
  const size_t j = files[0].name == existing ? 0 : 1;
  const auto data = m_rig->FileData(0, j);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), save.begin() + 54));

  // Cancel leaves the card as it was.
  const auto card = m_rig->CardBytes(0);
  m_ui.QueueFile(folder.Path("same.sav"));
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_UPLOAD_FILE);
  EXPECT_EQ(m_rig->CardBytes(0), card);
}

TEST_F(CardWindowTest, UploadFileWithoutRoomSaysNotEnoughSpace) {
  Open(test::CardsInSlots("m1-japanese.mcd")); // 14 blocks used
  TempFolder folder;
  std::vector<uint8_t> save(54 + 2 * 8192, 0);
  save[0] = 'A';
  save[54] = 'S';
  save[55] = 'C';
  std::ofstream(folder.Path("two.sav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  m_ui.QueueFile(folder.Path("two.sav"));
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_UPLOAD_FILE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|Not enough space.");

  // A full card says so before any chooser.
  Open(test::CardsInSlots("memcardpro-MemoryCard2-2.mcd"));
  m_ui.ClearShown();
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_UPLOAD_FILE);
  ASSERT_EQ(m_ui.Shown().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|Not enough space.");
}

TEST_F(CardWindowTest, UploadCardTakesOnlyAWholeCardImage) {
  Open(test::CardsInSlots("epsxe000.mcr"));
  TempFolder folder;
  std::ofstream(folder.Path("short.mcd")) << "MC and not much more";
  m_ui.QueueFile(folder.Path("short.mcd"));
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_UPLOAD_CARD);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This File is not MC Data.");
  EXPECT_EQ(m_ui.Shown()[0].caption, "Upload from File to Entire Card");

  // Files that are no card: one byte too many, or longer than any card
  // container, is not MC data (Cancel ends); a file that cannot be read is
  // named with the reason, a FIFO too instead of blocking the window.
  std::vector<uint8_t> longer = ReadBack(test::RealCard("suikoden2-vmp.mcr"));
  longer.push_back(0);
  std::ofstream(folder.Path("long.mcd"), std::ios::binary)
      .write(reinterpret_cast<const char*>(longer.data()), static_cast<std::streamsize>(longer.size()));
  std::ofstream(folder.Path("huge.mcd"), std::ios::binary) << std::string(300000, 'M');
  ASSERT_EQ(::mkfifo(folder.Path("fifo.mcd").c_str(), 0600), 0);
  struct Row {
    const char* file;
    bool not_mc_data; // else: a box naming the file and the reason
  };
  constexpr Row ROWS[] = {
      {"long.mcd", true},
      {"missing.mcd", false},
      {"huge.mcd", true},
      {"fifo.mcd", false},
  };
  for (const Row& row : ROWS) {
    const std::string path = folder.Path(row.file);
    m_ui.ClearShown();
    m_ui.QueueFile(path);
    m_ui.QueueAnswer(row.not_mc_data ? Answer::Cancel : Answer::Ok);
    Run(CMD_UPLOAD_CARD);
    ASSERT_EQ(m_ui.BoxTexts().size(), 1u) << row.file;
    if (row.not_mc_data)
      EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This File is not MC Data.") << row.file;
    else
      EXPECT_TRUE(m_ui.BoxTexts()[0].rfind("cardvault|", 0) == 0 &&
                  m_ui.BoxTexts()[0].find(path + ": ") != std::string::npos)
          << m_ui.BoxTexts()[0];
    EXPECT_EQ(m_rig->CardBytes(0), ReadBack(test::RealCard("epsxe000.mcr"))) << row.file;
  }

  // A real card image replaces the card and is listed.
  m_ui.QueueFile(test::RealCard("suikoden2-vmp.mcr"));
  Run(CMD_UPLOAD_CARD);
  EXPECT_EQ(m_rig->CardBytes(0), ReadBack(test::RealCard("suikoden2-vmp.mcr")));
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 7);
  EXPECT_EQ(Message(), "");
}

TEST_F(CardWindowTest, DeleteAsksWithNameAndTitle) {
  Open(test::CardsInSlots("diablo-japan.mcd"));
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 3);
  Select(0);
  const std::string name = m_rig->Files(0)[0].name;
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_DELETE_FILE);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 3);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  const std::string expected_start = "cardvault|Delete following file?\r\n\r\n" + name + "\r\n";
  EXPECT_EQ(m_ui.BoxTexts()[0].substr(0, expected_start.size()), expected_start);
  EXPECT_GT(m_ui.BoxTexts()[0].size(), expected_start.size()); // the title follows

  Select(0);
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_DELETE_FILE);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 2);
  EXPECT_EQ(m_rig->Files(0).size(), 2u);
}

// Another program (an emulator writing its card file) deletes listed save 2
// of slot 1 and writes another save into its block: number 2 names that one
// now. Auto Check is off, so that only the command sees the change.
void PutAnotherSaveAtNumberTwo(test::SessionRig& rig) {
  rig.WithConsole([](cartsim::Console& console) {
    cartsim::MemoryCard& card = *static_cast<cartsim::CardService*>(console.Find(1))->Card(0);
    ASSERT_EQ(card.DeleteFile(2), cartsim::CardError::None);
    const std::string name = "BASLUS-99999OTHER";
    std::vector<uint8_t> data(8192, 0x44);
    data[0] = 'S';
    data[1] = 'C';
    ASSERT_EQ(card.WriteFile(std::vector<uint8_t>(name.begin(), name.end()), data), cartsim::CardError::None);
  });
}

TEST_F(CardWindowTest, DeleteOnACardThatChangedSaysSoAndListsItAgain) {
  Open(test::CardsInSlots("epsxe000.mcr"));
  m_window->Command(CMD_AUTO_CHECK);
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  const std::string chosen = m_window->Records()[2].Name();
  Select(2);
  PutAnotherSaveAtNumberTwo(*m_rig);
  const auto card = m_rig->CardBytes(0);
  m_ui.QueueAnswer(Answer::Ok); // the delete question
  m_ui.QueueAnswer(Answer::Ok); // what changed
  Run(CMD_DELETE_FILE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 2u);
  EXPECT_EQ(m_ui.BoxTexts()[1], "cardvault|the card changed since it was listed: the save named " + chosen +
                                    " is gone, and number 2 is BASLUS-99999OTHER now; nothing was deleted");
  EXPECT_EQ(m_ui.Shown()[1].buttons, platform::Buttons::Ok);
  EXPECT_EQ(m_rig->CardBytes(0), card);
  // The list shows the card as it is now.
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  EXPECT_EQ(Column(2, 0), "BASLUS-99999OTHER");
  EXPECT_EQ(Message(), "");
}

TEST_F(CardWindowTest, UploadOverASaveOfACardThatChangedSaysSoAndListsItAgain) {
  Open(test::CardsInSlots("epsxe000.mcr"));
  m_window->Command(CMD_AUTO_CHECK);
  TempFolder folder;
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  const std::string chosen = m_window->Records()[2].Name();
  std::vector<uint8_t> save(54 + 8192, 0x55);
  std::fill_n(save.begin(), 54, 0);
  std::copy(chosen.begin(), chosen.end(), save.begin());
  save[54] = 'S';
  save[55] = 'C';
  std::ofstream(folder.Path("same.sav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  PutAnotherSaveAtNumberTwo(*m_rig);
  const auto card = m_rig->CardBytes(0);
  m_ui.QueueFile(folder.Path("same.sav"));
  m_ui.QueueAnswer(Answer::Ok); // overwrite
  m_ui.QueueAnswer(Answer::Ok); // what changed
  Run(CMD_UPLOAD_FILE);
  ASSERT_EQ(m_ui.BoxTexts().size(), 2u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This file already exists. Overwrite?");
  EXPECT_EQ(m_ui.BoxTexts()[1], "cardvault|the card changed since it was listed: the save named " + chosen +
                                    " is gone, and number 2 is BASLUS-99999OTHER now; nothing was deleted or "
                                    "written");
  EXPECT_EQ(m_rig->CardBytes(0), card);
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  EXPECT_EQ(Column(2, 0), "BASLUS-99999OTHER");
  EXPECT_EQ(Message(), ""); // no "done.", no "Communication Error"
}

TEST_F(CardWindowTest, StartingWithoutACartridgeShowsCommunicationErrorAndPollsNothing) {
  auto options = test::CardsInSlots("epsxe000.mcr");
  options.faults.no_answer = true;
  CardWindowTiming timing;
  timing.poll_ms = 5;
  Open(options, 200, timing);
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 0);
  EXPECT_FALSE(m_rig->session.LinkReady());
  // Three poll periods later the link has not been used.
  const uint64_t ticks = m_window->PollTicks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->PollTicks() >= ticks + 3; }, 20000));
  EXPECT_EQ(m_rig->rig.link.busy.load(), 0u);
  EXPECT_FALSE(m_rig->session.LinkReady());
  EXPECT_EQ(Message(), "Communication Error");
}

// A poll (the screen viewer's, the card change poll) holds the link the
// moment a command is given: the command stands in line and is carried out
// once the poll ends, never dropped.
TEST_F(CardWindowTest, ACommandGivenDuringAPollIsCarriedOutWhenThePollEnds) {
  struct Row {
    const char* name;
    unsigned command;
  };
  constexpr Row ROWS[] = {{"Download Card", CMD_DOWNLOAD_CARD}, {"Delete File", CMD_DELETE_FILE}};
  for (const Row& row : ROWS) {
    Open(test::CardsInSlots("diablo-japan.mcd"));
    ASSERT_EQ(m_window->List()->topLevelItemCount(), 3) << row.name;
    TempFolder folder;
    Select(0);
    const std::string name = m_window->Records()[0].Name();
    m_ui.ClearShown();
    if (row.command == CMD_DOWNLOAD_CARD)
      m_ui.QueueFile(folder.Path("card.dat"));
    else
      m_ui.QueueAnswer(Answer::Ok); // the delete question
    auto poll = comms::LinkClaim::TryPoll(m_rig->rig.link);
    ASSERT_TRUE(poll) << row.name;
    m_window->Command(row.command);
    EXPECT_EQ(m_rig->rig.link.waiting.load(), 1u) << row.name << ": in line behind the poll";
    poll->Release();
    Settle();
    if (row.command == CMD_DOWNLOAD_CARD) {
      EXPECT_EQ(ReadBack(folder.Path("card.dat")), m_rig->CardBytes(0)) << row.name;
      EXPECT_EQ(Message(), "done.") << row.name;
      EXPECT_TRUE(m_ui.BoxTexts().empty()) << row.name;
    } else {
      EXPECT_EQ(m_ui.BoxTexts().size(), 1u) << row.name << ": the question alone";
      EXPECT_EQ(m_rig->Files(0).size(), 2u) << row.name;
      EXPECT_EQ(m_window->List()->topLevelItemCount(), 2) << row.name;
      for (const auto& file : m_rig->Files(0)) EXPECT_NE(file.name, name) << row.name;
    }
  }
}

// A poll that does not end in time: the command gives up with a message,
// having changed nothing.
TEST_F(CardWindowTest, ACommandThatCannotHaveTheLinkSaysSo) {
  CardWindowTiming timing;
  timing.claim_wait_ms = 20;
  Open(test::CardsInSlots("diablo-japan.mcd"), 3000, timing);
  TempFolder folder;
  Select(0);
  const auto card = m_rig->CardBytes(0);
  auto poll = comms::LinkClaim::TryPoll(m_rig->rig.link);
  ASSERT_TRUE(poll);
  m_ui.QueueAnswer(Answer::Ok); // the delete question
  m_ui.QueueAnswer(Answer::Ok); // the link stayed busy
  m_window->Command(CMD_DELETE_FILE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_ui.BoxTexts().size() == 2; }, 20000));
  EXPECT_EQ(m_ui.BoxTexts()[1],
            "cardvault|The link to the cartridge stayed busy: the command was not carried out.");
  EXPECT_EQ(m_rig->rig.link.waiting.load(), 0u) << "out of line: polls go on";
  poll->Release();
  Settle();
  EXPECT_EQ(m_rig->CardBytes(0), card);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 3);
}

TEST_F(CardWindowTest, ACardChangeIsListedByThePoll) {
  Open(test::CardsInSlots("epsxe000.mcr"));
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  m_rig->WithConsole([](cartsim::Console& console) {
    auto* service = static_cast<cartsim::CardService*>(console.Find(1));
    auto card = cartsim::MemoryCard::FromImage(ReadBack(test::RealCard("diablo-japan.mcd")));
    service->InsertCard(0, std::move(*card));
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->List()->topLevelItemCount() == 3; }, 3000));
}

TEST_F(CardWindowTest, RefreshDuringATransferDoesNothingAndEscCancels) {
  auto options = test::CardsInSlots("epsxe000.mcr");
  options.faults.bytes_per_second = 20000; // a card takes six seconds
  Open(options);
  TempFolder folder;
  m_ui.QueueFile(folder.Path("card.dat"));
  m_window->Command(CMD_DOWNLOAD_CARD);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_rig->rig.link.progress_done.load() > 0; }, 3000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (m_window->Status()->Flags(2) & platform::STATUS_OWNER_DRAWN) != 0; }, 3000));
  m_window->Command(CMD_REFRESH);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 7); // not cleared for a listing
  QTest::keyClick(m_window.get(), Qt::Key_Escape);
  Settle();
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_EQ(m_window->Status()->Flags(2) & platform::STATUS_OWNER_DRAWN, 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("card.dat")));
}

TEST_F(CardWindowTest, ChangingSlotDuringATransferListsTheNewSlotOnceTheLinkIsFree) {
  auto options = test::CardsInSlots("epsxe000.mcr", "castlevania-chronicles-usa.mcd");
  options.faults.bytes_per_second = 200000; // a card takes about 0.7 seconds
  Open(options);
  TempFolder folder;
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 7);
  m_ui.QueueFile(folder.Path("card.dat"));
  m_window->Command(CMD_DOWNLOAD_CARD);
  // The slot changes the moment the command has started, before its worker
  // may have sent anything.
  QTest::keyClick(m_window->List(), Qt::Key_C);
  // Slot 1's files are gone from the list at once: their numbers mean
  // nothing on the card in slot 2.
  EXPECT_EQ(m_window->Status()->Text(0), "   slot2");
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 0);
  Settle();
  EXPECT_EQ(ReadBack(folder.Path("card.dat")).size(), base::CARD_SIZE); // the download went on with slot 1
  EXPECT_EQ(ReadBack(folder.Path("card.dat")), m_rig->CardBytes(0));
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 2);
}

TEST_F(CardWindowTest, AWriteFailingAfterTheOverwriteDeleteListsTheCardAndKeepsTheError) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd"));
  TempFolder folder;
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 2);
  const std::string existing = m_rig->Files(0)[0].name;
  std::vector<uint8_t> save(54 + 8192, 0);
  std::copy(existing.begin(), existing.end(), save.begin());
  save[54] = 'S';
  save[55] = 'C';
  std::ofstream(folder.Path("same.sav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  m_rig->WithFaults([](cartsim::Faults& f) { f.write_file_count = 2; });
  m_rig->WithConsole([](cartsim::Console& c) { c.firmware_timeout_ms = 200; });
  m_ui.QueueFile(folder.Path("same.sav"));
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_UPLOAD_FILE);
  // The old file is gone from the card, and from the list too, so that no
  // file number points at the wrong file; the failure stays in sight.
  Settle();
  EXPECT_EQ(m_rig->Files(0).size(), 1u);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 1);
  EXPECT_EQ(Message(), "Communication Error");
}

TEST_F(CardWindowTest, UploadsReadSavesAndCardsOfOtherTools) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd"));
  const std::string formats = std::string(SUITE_SHARED_DATA) + "/formats/";
  // A headerless save, named by its file.
  const std::string save = formats + "rawsave/BESLES-04095XSMOTO";
  m_ui.QueueFile(save);
  Run(CMD_UPLOAD_FILE);
  EXPECT_TRUE(m_ui.BoxTexts().empty());
  EXPECT_EQ(Message(), ""); // "done.", then cleared by the new listing
  ASSERT_EQ(m_window->List()->topLevelItemCount(), 3);
  EXPECT_EQ(m_window->Records()[2].Name(), cardfile::SaveNameFromFileName(save));
  EXPECT_EQ(m_rig->FileData(0, 2), ReadBack(save));
  // A card file named .gme that holds a raw card.
  m_ui.QueueFile(formats + "gme/thps4-24197-rawcard.gme");
  Run(CMD_UPLOAD_CARD);
  EXPECT_TRUE(m_ui.BoxTexts().empty());
  EXPECT_EQ(m_rig->CardBytes(0), ReadBack(formats + "gme/thps4-24197-rawcard.gme"));
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 1);
}

// --- Copy to Other Slot.

TEST_F(CardWindowTest, CopyToOtherSlotIsEnabledForASaveThatFitsThere) {
  struct Row {
    const char* what;
    const char* other; // card in slot 2; null: none
    bool enabled;
  };
  const Row rows[] = {
      {"a card with room", "epsxe000.mcr", true},
      {"a full card", "memcardpro-9-MemoryCard2-1.mcd", false},
      {"no card", nullptr, false},
  };
  for (const Row& row : rows) {
    auto options = test::CardsInSlots("castlevania-chronicles-usa.mcd", row.other ? row.other : "");
    options.card_inserted[1] = row.other != nullptr;
    Open(options);
    ASSERT_EQ(m_window->List()->topLevelItemCount(), 2) << row.what;
    EXPECT_TRUE(Greyed(CMD_COPY_OTHER_SLOT)) << row.what; // nothing selected
    Select(0);
    EXPECT_EQ(Greyed(CMD_COPY_OTHER_SLOT), !row.enabled) << row.what;
    EXPECT_EQ(m_window->OtherSlot().card, row.other != nullptr) << row.what;
    // The survey left slot 1's state alone.
    EXPECT_EQ(Message(), "") << row.what;
    EXPECT_FALSE(Greyed(CMD_UPLOAD_FILE)) << row.what;
  }
  // A save too big for the room left on the other card.
  Open(test::CardsInSlots("diablo-japan.mcd", "memcardpro-MemoryCard2-3.mcd"));
  EXPECT_EQ(m_window->OtherSlot().used_blocks, 8u);
  for (int row = 0; row < 3; ++row) {
    Select(row);
    EXPECT_EQ(Greyed(CMD_COPY_OTHER_SLOT), m_window->Records()[size_t(row)].BlockCount() > 7) << row;
  }
}

TEST_F(CardWindowTest, CopyToOtherSlotCopiesAndListsAgain) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd", "epsxe000.mcr"));
  Select(1);
  const std::string name = m_window->Records()[1].Name();
  Run(CMD_COPY_OTHER_SLOT);
  EXPECT_TRUE(m_ui.Shown().empty()); // nothing to ask
  EXPECT_EQ(Message(), "");          // "done.", then cleared by the new listing
  const auto files = m_rig->Files(1);
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(files.back().name, name);
  EXPECT_EQ(m_rig->FileData(1, 7), m_rig->FileData(0, 1));
  // The other slot is surveyed again: the same save is there now.
  EXPECT_EQ(m_window->OtherSlot().records.size(), 8u);
  EXPECT_EQ(m_window->List()->topLevelItemCount(), 2);
  // From slot 2 back to slot 1, through the popup menu on the list.
  QTest::keyClick(m_window->List(), Qt::Key_C);
  Settle();
  Select(0);
  const QPoint at = m_window->List()->visualItemRect(m_window->List()->topLevelItem(0)).center();
  QTest::mousePress(m_window->List()->viewport(), Qt::RightButton, {}, at);
  QMenu* popup = m_window->CommandMenu();
  ASSERT_TRUE(popup->isVisible());
  QAction* copy = platform::FindMenuCommand(popup, CMD_COPY_OTHER_SLOT);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(), "Copy to Other Slot");
  EXPECT_TRUE(copy->isEnabled());
  copy->trigger();
  popup->close();
  Settle();
  EXPECT_EQ(m_rig->Files(0).size(), 3u);
  EXPECT_EQ(m_rig->Files(0).back().name, m_rig->Files(1)[0].name);
}

TEST_F(CardWindowTest, CopyToOtherSlotAsksBeforeReplacingASaveOfTheSameName) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd", "castlevania-chronicles-usa.mcd"));
  const auto other = m_rig->CardBytes(1);
  Select(0);
  EXPECT_FALSE(Greyed(CMD_COPY_OTHER_SLOT));
  // Cancel: nothing changes on either card.
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_COPY_OTHER_SLOT);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|This file already exists. Overwrite?");
  EXPECT_EQ(m_ui.Shown()[0].buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(m_rig->CardBytes(1), other);
  EXPECT_EQ(m_rig->rig.link.busy.load(), 0u);
  // OK: the save on the other card is replaced by this one.
  m_ui.ClearShown();
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_COPY_OTHER_SLOT);
  EXPECT_EQ(m_ui.BoxTexts().size(), 1u);
  const auto files = m_rig->Files(1);
  ASSERT_EQ(files.size(), 2u);
  const std::string name = m_window->Records()[0].Name();
  EXPECT_EQ(files[0].name == name || files[1].name == name, true);
  EXPECT_EQ(m_rig->FileData(1, files[0].name == name ? 0 : 1), m_rig->FileData(0, 0));
}

TEST_F(CardWindowTest, ACopyThatFailsSaysCommunicationError) {
  Open(test::CardsInSlots("castlevania-chronicles-usa.mcd", "epsxe000.mcr"), 300);
  const auto other = m_rig->CardBytes(1);
  Select(0);
  m_rig->WithFaults([](cartsim::Faults& f) { f.bad_checksum = true; });
  Run(CMD_COPY_OTHER_SLOT);
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_EQ(m_rig->CardBytes(1), other);
}

} // namespace
} // namespace cardvault
