// The PocketStation commands of the main window offscreen, on the built-in
// cartridge with its PocketStation in slot 2: files written, status texts,
// the serial dialog and the live screen viewer.

// The simulated card service first: Qt's keyword macros (`slots`) would
// change the meaning of its headers.
#include "cardvault/tests/session_rig.h"

#include "cardvault/app/card_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cardvault/app/window_ids.h"
#include "cardvault/tests/settle_window.h"
#include "cartsim/pocketstation/kernel_rom.h"
#include "common/menu_items.h"
#include "platform/scripted_interactions.h"

namespace cardvault {
namespace {

using platform::Answer;
using test::ReadBack;
using test::TempFolder;

constexpr uint32_t FIRST_SERIAL_WORD = 0x41000000u | 2345678u;

class PocketWindowTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cardvault_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  // The window on slot 2, where the PocketStation is, listed.
  void SetUp() override {
    cartsim::ConsoleOptions options;
    options.cards_in_memory = true;
    m_rig = std::make_unique<test::SessionRig>(linktest::Way::BuiltIn, options, 500);
    m_window = std::make_unique<CardWindow>(m_rig->session, m_ui);
    m_window->show();
    Settle();
    EXPECT_TRUE(Greyed(CMD_BROWSE_PK)) << "slot 1 holds a plain card";
    Run(CMD_CHANGE_SLOT);
    for (unsigned id : {CMD_KERNEL_ROM, CMD_SERIAL_ID, CMD_SET_TIME, CMD_BROWSE_PK})
      EXPECT_FALSE(Greyed(id)) << id;
  }
  void TearDown() override {
    m_window.reset();
    m_rig.reset();
  }

  // Runs the window until `done` holds (or a few seconds have passed).
  template <typename F> bool RunUntil(F done) {
    for (int round = 0; round < 1000; ++round) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (done()) return true;
      QTest::qWait(3);
    }
    return false;
  }
  void Settle() { test::SettleWindow(*m_window, m_rig->rig.link); }
  void Run(unsigned id) {
    m_window->Command(id);
    Settle();
  }
  bool Greyed(unsigned id) {
    m_window->UpdateMenuStates();
    return (common::MenuItemState(m_window->Menus(), id) & common::MENU_GREYED) == common::MENU_GREYED;
  }
  QString Message() const { return m_window->Status()->Text(1); }
  cartsim::PocketStation& Device() {
    return *static_cast<cartsim::CardService*>(m_rig->rig.console->Find(1))->PocketStationIn(1);
  }
  uint32_t SerialWord() {
    uint32_t word = 0;
    m_rig->WithConsole([&](cartsim::Console&) { word = Device().SerialWord(); });
    return word;
  }
  // Another program changes the PocketStation's card behind the window's
  // back: a one-block save named `name` is written, or deleted when there.
  void AddOrRemoveSave(const std::string& name) {
    m_rig->WithConsole([&](cartsim::Console& console) {
      cartsim::MemoryCard& card = *static_cast<cartsim::CardService*>(console.Find(1))->Card(1);
      const auto files = card.Files();
      for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name) {
          ASSERT_EQ(card.DeleteFile(i), cartsim::CardError::None);
          return;
        }
      std::vector<uint8_t> data(8192, 0x5A);
      data[0] = 'S';
      data[1] = 'C';
      ASSERT_EQ(card.WriteFile(std::vector<uint8_t>(name.begin(), name.end()), data),
                cartsim::CardError::None);
    });
  }
  // Returns while the viewer's thread holds the link for a poll, so that the
  // command given next meets a poll under way (as a user's often does).
  void WaitForAPoll() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20); // a hang guard
    while (m_rig->rig.link.busy.load() != comms::CLAIMED_FOR_POLL) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the viewer does not poll";
        return;
      }
      std::this_thread::yield();
    }
  }
  void RunDuringAPoll(unsigned id) {
    WaitForAPoll();
    Run(id);
  }
  int ListedRow(const std::string& name) const {
    for (size_t i = 0; i < m_window->Records().size(); ++i)
      if (m_window->Records()[i].Name() == name) return static_cast<int>(i);
    return -1;
  }
  PocketViewer* OpenViewer() {
    Run(CMD_BROWSE_PK);
    PocketViewer* viewer = m_window->Viewer();
    if (viewer) {
      EXPECT_TRUE(RunUntil([&] { return viewer->PollsShown() >= 3; })) << "the viewer polls";
    }
    return viewer;
  }

  SerialDialog* OpenSerialDialog() {
    m_window->Command(CMD_SERIAL_ID);
    RunUntil([this] { return m_window->SerialIdDialog() != nullptr; });
    return m_window->SerialIdDialog();
  }

  platform::ScriptedInteractions m_ui;
  std::unique_ptr<test::SessionRig> m_rig;
  std::unique_ptr<CardWindow> m_window;
};

TEST_F(PocketWindowTest, KernelRomDumpWritesTheWholeRomOrLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder.Path("pk.rom");
  m_ui.QueueFile(path);
  Run(CMD_KERNEL_ROM);
  ASSERT_EQ(m_ui.Shown().size(), 1u);
  EXPECT_EQ(m_ui.Shown()[0].caption, "Save PK-KernelROM to File");
  const auto file = ReadBack(path);
  const auto rom = cartsim::MakeKernelRom();
  ASSERT_EQ(file.size(), 16384u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), rom.begin()));
  EXPECT_EQ(Message(), "done.");

  // A dump that fails half way leaves the file from before as it was.
  const std::vector<uint8_t> before = file;
  m_rig->WithFaults([](cartsim::Faults& f) { f.error_status = 0x0300; });
  m_ui.QueueFile(path);
  Run(CMD_KERNEL_ROM);
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_EQ(ReadBack(path), before);
}

TEST_F(PocketWindowTest, SetWindowsTimeAsksThenSetsTheClockAndSaysSo) {
  m_window->SetTimeSource([] { return LocalTime{2023, 12, 31, 0, 23, 59, 58}; });
  m_ui.QueueAnswer(Answer::Cancel);
  Run(CMD_SET_TIME);
  EXPECT_EQ(m_ui.BoxTexts(),
            std::vector<std::string>{"cardvault|Set PocketStation's watch,is the same value as Windows."});
  EXPECT_EQ(Message(), "");
  m_rig->WithConsole([&](cartsim::Console&) { EXPECT_EQ(Device().ClockNow().year, 2000); });

  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_SET_TIME);
  EXPECT_EQ(Message(), "done.");
  m_rig->WithConsole([&](cartsim::Console&) {
    const auto t = Device().ClockNow();
    EXPECT_EQ(t.year, 2023);
    EXPECT_EQ(t.day, 31u);
    EXPECT_EQ(t.hour, 23u);
  });

  m_rig->WithFaults([](cartsim::Faults& f) { f.bad_checksum = true; });
  m_ui.QueueAnswer(Answer::Ok);
  Run(CMD_SET_TIME);
  EXPECT_EQ(Message(), "Communication Error");
}

TEST_F(PocketWindowTest, SerialDialogRewritesTheNumberEnteredAndRefusesOthers) {
  SerialDialog* dialog = OpenSerialDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Change PK Serial ID");
  EXPECT_EQ(dialog->Edit()->text(), "2345678");
  EXPECT_NE(m_rig->rig.link.busy.load(), 0u) << "the dialog holds the link";
  EXPECT_TRUE(m_window->isEnabled()) << "the main window keeps answering";

  // A slip of the keyboard is refused and the dialog stays.
  dialog->Edit()->setText("12a");
  m_ui.QueueAnswer(Answer::Ok);
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  ASSERT_EQ(m_ui.BoxTexts().size(), 1u);
  EXPECT_EQ(m_ui.BoxTexts()[0], "cardvault|ID: expected a number from 0 to 16777215, found \"12a\"");
  EXPECT_EQ(m_window->SerialIdDialog(), dialog);
  EXPECT_EQ(SerialWord(), FIRST_SERIAL_WORD);

  dialog->Edit()->setText("1234567");
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(m_window->SerialIdDialog(), nullptr);
  EXPECT_EQ(SerialWord(), 0x4112D687u);
  EXPECT_EQ(Message(), "done.");

  // Back gives the link back and changes nothing.
  dialog = OpenSerialDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Edit()->text(), "1234567");
  QTest::mouseClick(dialog->BackButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(m_rig->rig.link.busy.load(), 0u);
  EXPECT_EQ(SerialWord(), 0x4112D687u);
}

TEST_F(PocketWindowTest, SerialDialogShowsAnEmptyFieldWhenTheQueryFails) {
  m_rig->WithFaults([](cartsim::Faults& f) { f.error_status = 0x0A00; });
  SerialDialog* dialog = OpenSerialDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Edit()->text(), "");
  EXPECT_EQ(Message(), "Communication Error");
  // A rewrite that fails says so too.
  dialog->Edit()->setText("7");
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_EQ(SerialWord(), FIRST_SERIAL_WORD);
}

TEST_F(PocketWindowTest, ScreenViewerShowsTheDisplayLiveWhileTheMainWindowWorks) {
  Run(CMD_AUTO_CHECK); // off: only Refresh lists the card
  PocketViewer* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->size(), QSize(192, 192));

  // The main window lists while the viewer polls: every Refresh reads the
  // directory again and shows the card as another program left it.
  for (int round = 0; round < 30; ++round) {
    AddOrRemoveSave("BESLEM-99999VIEWER");
    RunDuringAPoll(CMD_REFRESH);
    EXPECT_EQ(ListedRow("BESLEM-99999VIEWER") >= 0, round % 2 == 0) << "round " << round;
    EXPECT_EQ(m_window->Records().size(), m_rig->Files(1).size()) << "round " << round;
  }
  EXPECT_EQ(Message(), "");
  EXPECT_TRUE(m_rig->session.CardListed());
  EXPECT_GE(viewer->PollsShown(), 3u);

  // Every pixel drawn 6 x 6, dark ones black and light ones grey.
  viewer->StopPolling();
  QCoreApplication::processEvents();
  const DisplayPicture picture = viewer->Picture();
  const QImage shot = viewer->grab().toImage();
  int dark = 0;
  for (unsigned y = 0; y < 32; ++y)
    for (unsigned x = 0; x < 32; ++x) {
      const bool is_dark = IsDarkPixel(picture, x, y);
      dark += is_dark;
      for (int corner : {0, 5}) {
        const QRgb pixel = shot.pixel(int(x) * 6 + corner, int(y) * 6 + corner);
        EXPECT_EQ(pixel & 0xFFFFFF, is_dark ? 0x000000u : 0x808080u) << x << "," << y;
      }
    }
  EXPECT_GT(dark, 10) << "the clock and the ball show";

  viewer->close();
  RunUntil([&] { return m_window->Viewer() == nullptr; });
  EXPECT_EQ(m_window->Viewer(), nullptr);
}

// Commands given while the viewer polls wait for the poll under way and are
// carried out, every one of them: never dropped, never a "stayed busy".
TEST_F(PocketWindowTest, CommandsWithTheViewerOpenAreCarriedOutEveryTime) {
  TempFolder folder;
  PocketViewer* viewer = OpenViewer();
  ASSERT_NE(viewer, nullptr);
  const std::string name = "BESLEM-99999DELETE";
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string path = folder.Path("card" + std::to_string(round) + ".dat");
    m_ui.QueueFile(path);
    RunDuringAPoll(CMD_DOWNLOAD_CARD);
    EXPECT_EQ(ReadBack(path), m_rig->CardBytes(1));
    EXPECT_EQ(Message(), "done.");

    AddOrRemoveSave(name);
    RunDuringAPoll(CMD_REFRESH);
    const int row = ListedRow(name);
    ASSERT_GE(row, 0);
    m_window->List()->setCurrentItem(m_window->List()->topLevelItem(row));
    m_ui.QueueAnswer(Answer::Ok);
    RunDuringAPoll(CMD_DELETE_FILE);
    EXPECT_EQ(m_rig->Files(1).size(), m_window->Records().size());
    EXPECT_EQ(ListedRow(name), -1);
    for (const auto& file : m_rig->Files(1)) EXPECT_NE(file.name, name);
  }
  // Only the delete questions were asked.
  EXPECT_EQ(m_ui.BoxTexts().size(), 40u);
}

TEST_F(PocketWindowTest, ScreenViewerOpensNotWhenTheFirstReadFails) {
  m_rig->WithFaults([](cartsim::Faults& f) { f.error_status = 0x0A00; });
  Run(CMD_BROWSE_PK);
  EXPECT_EQ(m_window->Viewer(), nullptr);
  EXPECT_EQ(Message(), "Communication Error");
  EXPECT_FALSE(m_rig->session.CardListed());
  EXPECT_TRUE(m_rig->session.LinkReady());
}

} // namespace
} // namespace cardvault
