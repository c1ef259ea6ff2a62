/*
 * Drives the modal "Setting Port" dialog from inside its own event loop, then checks the outcome
 * in the returned value, the settings file and the link record. Except for the thread test, each
 * test fills a record with ReadRegComms, queues a callback with WhenShown and only then calls
 * DialogBoxComms, which blocks until the callback has edited the widgets by object name and
 * pressed a button. In the other order the dialog would wait with nobody to press anything. What
 * the callback sees is copied to locals of the test, to be checked once the dialog has closed.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "cartsim/reader/reader_simulator.h"
#include "link/dialog/port_dialog.h"
#include "platform/scripted_interactions.h"
#include "platform/tests/test_app.h"

namespace {

// Each test has its own configuration folder.
class PortDialog : public ::testing::Test {
protected:
  void SetUp() override {
    platform_test::TestApp();
    config = std::filesystem::path(::testing::TempDir()) /
             ("port_dialog_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // There is no TearDown, so the folder of an earlier run may still be here. A leftover settings
    // file would replace the defaults the tests start from and break the checks that Cancel writes
    // nothing.
    std::filesystem::remove_all(config);
    // The last argument, 1, overwrites the value an earlier test of the same process has set; with
    // 0 every later test would share the first one's folder.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }

  // Runs `edit` on the dialog once it is shown, then presses `button`.
  static void WhenShown(std::function<void(QDialog&)> edit, QDialogButtonBox::StandardButton button) {
    // A zero delay fires at the next turn of an event loop, which is the one the modal dialog
    // runs. The lambda copies `edit` and `button` because WhenShown has returned by then; whatever
    // `edit` itself holds by reference must outlive the DialogBoxComms call.
    QTimer::singleShot(0, [edit, button] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Setting Port");
      edit(*dialog);
      // A failed ASSERT inside `edit` returns from `edit` alone, so the button is still pressed
      // here and the dialog does not block the run.
      dialog->findChild<QDialogButtonBox*>("buttons")->button(button)->click();
    });
  }

  std::filesystem::path config;
};

TEST_F(PortDialog, SavesEditedSettingsAndHandsThemToTheRecord) {
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  // Starts as the opposite of what is expected, so the check below also fails if the callback
  // never ran.
  bool host_enabled_for_builtin = true;
  WhenShown(
      [&](QDialog& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>("transport_builtin")->isChecked()) << "the default";
        host_enabled_for_builtin = d.findChild<QLineEdit*>("host")->isEnabled();
        d.findChild<QRadioButton*>("transport_tcp")->setChecked(true);
        d.findChild<QLineEdit*>("host")->setText("localhost");
        d.findChild<QSpinBox*>("port")->setValue(7777);
        d.findChild<QSpinBox*>("timeout")->setValue(500);
      },
      QDialogButtonBox::Ok);
  EXPECT_TRUE(comms::DialogBoxComms(link, 0));
  EXPECT_FALSE(host_enabled_for_builtin);
  const comms::PortSettings saved = comms::LoadPortSettings();
  EXPECT_EQ(saved.transport, comms::Transport::Tcp);
  EXPECT_EQ(saved.host, "localhost");
  EXPECT_EQ(saved.tcp_port, 7777);
  EXPECT_EQ(saved.timeout_ms, 500u);
  // OK has to update both the file and the record in memory; a link still on its old settings
  // would differ here.
  EXPECT_EQ(comms::CurrentPortSettings(link), saved);
}

TEST_F(PortDialog, CancelChangesNothing) {
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  WhenShown([](QDialog& d) { d.findChild<QRadioButton*>("transport_unix")->setChecked(true); },
            QDialogButtonBox::Cancel);
  EXPECT_FALSE(comms::DialogBoxComms(link, 0));
  // SetUp removed the folder, so a file at this path could only come from this dialog.
  EXPECT_FALSE(std::filesystem::exists(comms::PortSettingsPath()));
  EXPECT_EQ(comms::CurrentPortSettings(link).transport, comms::Transport::BuiltIn);
}

TEST_F(PortDialog, BadSettingsKeepTheDialogOpenWithTheReason) {
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  QString reason;
  WhenShown(
      [&](QDialog& d) {
        d.findChild<QRadioButton*>("transport_unix")->setChecked(true);
        d.findChild<QLineEdit*>("socket")->setText("");
        // This OK is the one under test. It is refused, the dialog stays up, and the Cancel that
        // WhenShown presses afterwards is what ends the modal loop.
        d.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(d.isVisible()) << "OK with an empty socket path must not close";
        reason = d.findChild<QLabel*>("error")->text();
      },
      QDialogButtonBox::Cancel);
  EXPECT_FALSE(comms::DialogBoxComms(link, 0));
  EXPECT_TRUE(reason.contains("socket path")) << reason.toStdString();
  EXPECT_FALSE(std::filesystem::exists(comms::PortSettingsPath()));
}

TEST_F(PortDialog, SaysWhereTheSettingsFileIsDamagedAndOkReplacesIt) {
  const std::string path = comms::PortSettingsPath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "transport=tcp\nport=99999\n";
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  QString note;
  bool shown = false, builtin = false;
  WhenShown(
      [&](QDialog& d) {
        const auto* damage = d.findChild<QLabel*>("damage");
        shown = damage->isVisible();
        note = damage->text();
        builtin = d.findChild<QRadioButton*>("transport_builtin")->isChecked();
      },
      QDialogButtonBox::Ok);
  EXPECT_TRUE(comms::DialogBoxComms(link, 0));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(note.contains(QString::fromStdString(path + ": line 2: ")) && note.contains("99999"))
      << note.toStdString();
  EXPECT_TRUE(builtin) << "the defaults stand in for the damaged file";
  EXPECT_FALSE(comms::LoadPortSettingsChecked().damage) << "OK wrote good settings over it";

  // A good file brings no note.
  WhenShown([&](QDialog& d) { shown = d.findChild<QLabel*>("damage")->isVisible(); },
            QDialogButtonBox::Cancel);
  EXPECT_FALSE(comms::DialogBoxComms(link, 0));
  // The first dialog left `shown` true, so false proves that the second callback ran and found the
  // note hidden.
  EXPECT_FALSE(shown);
}

TEST_F(PortDialog, ShowsTheWholeSocketPathAndHost) {
  comms::PortSettings settings;
  settings.transport = comms::Transport::Unix;
  settings.socket_path = "/run/user/1000/a/folder/deep/down/in/the/tree/of/folders/cartsim.sock";
  settings.host = "cartridge-bridge.workbench.example.org";
  // Saved before the record is filled, so the dialog opens with the long values already in its
  // fields.
  ASSERT_TRUE(comms::SavePortSettings(settings));
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  WhenShown(
      [](QDialog& d) {
        for (const char* name : {"socket", "host"}) {
          const auto* field = d.findChild<QLineEdit*>(name);
          // The width in pixels of the text in the field's own font. With the 8 pixels taken off
          // below, a text of 400 pixels needs a field at least 408 wide.
          const int text = field->fontMetrics().horizontalAdvance(field->text());
          // The frame and the text margins take a few pixels of each side.
          EXPECT_GE(field->width() - 8, text) << name;
        }
      },
      QDialogButtonBox::Cancel);
  EXPECT_FALSE(comms::DialogBoxComms(link, 0));
}

TEST_F(PortDialog, CardFilesOfTheBuiltInCartridgeAreChosenCheckedAndSaved) {
  const std::filesystem::path cards = config / "my cards";
  std::filesystem::create_directories(cards);
  // The name holds an equals sign and a blank, both of which the key=value settings file must
  // carry through unchanged.
  const std::string good = (cards / "slot=1 card.mcr").string();
  std::filesystem::copy_file(std::string(SUITE_SHARED_DATA) + "/cards/epsxe000.mcr", good);
  const std::string fresh = (cards / "new card.vmp").string(); // not there yet
  const std::string broken = (cards / "broken.mcr").string();
  std::ofstream(broken) << "not a card";

  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  platform::ScriptedInteractions ui;
  // Answers are used up in the order of the Browse clicks: browse1 gets this path, browse0 the
  // Cancel queued next. Swapping the clicks in the callback means swapping these too.
  ui.QueueFile(fresh);
  ui.QueueFile(std::nullopt); // Cancel keeps what the field holds
  QString refusal;
  bool stayed_open = false, disabled_for_tcp = false;
  WhenShown(
      [&](QDialog& d) {
        auto* card0 = d.findChild<QLineEdit*>("card0");
        auto* card1 = d.findChild<QLineEdit*>("card1");
        ASSERT_TRUE(card0 && card1);
        EXPECT_TRUE(card0->text().isEmpty()) << "the demo card by default";
        d.findChild<QRadioButton*>("transport_tcp")->setChecked(true);
        disabled_for_tcp = !card0->isEnabled() && !d.findChild<QPushButton*>("browse1")->isEnabled();
        // Back to the built-in cartridge before browsing, since click() on a disabled button does
        // nothing and the queued answers would stay unused.
        d.findChild<QRadioButton*>("transport_builtin")->setChecked(true);

        d.findChild<QPushButton*>("browse1")->click();
        EXPECT_EQ(card1->text().toStdString(), fresh);
        card0->setText(QString::fromStdString(broken));
        // Refused because of card0, whose file holds plain text. The path in card1 names no file
        // yet, and that alone is no reason to refuse, as the last OK shows.
        d.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
        stayed_open = d.isVisible();
        refusal = d.findChild<QLabel*>("error")->text();
        d.findChild<QPushButton*>("browse0")->click();
        EXPECT_EQ(card0->text().toStdString(), broken);
        card0->setText(QString::fromStdString(good));
      },
      QDialogButtonBox::Ok);
  EXPECT_TRUE(comms::DialogBoxComms(link, 0, ui));
  EXPECT_TRUE(disabled_for_tcp);
  EXPECT_TRUE(stayed_open) << "a file that is no card keeps the dialog open";
  EXPECT_TRUE(refusal.startsWith("Cannot use the card file of slot 1: ") &&
              refusal.contains(QString::fromStdString(broken)))
      << refusal.toStdString();
  // One entry for each Browse click; the refused OK adds none, because its reason goes to the
  // label in the dialog.
  ASSERT_EQ(ui.Shown().size(), 2u);
  EXPECT_EQ(ui.Shown()[0].caption, "Card File of Slot 2");
  EXPECT_FALSE(ui.Shown()[0].request.must_exist) << "a new card file may be named";
  EXPECT_FALSE(ui.Shown()[0].request.save);

  const comms::PortSettings saved = comms::LoadPortSettings();
  EXPECT_EQ(saved.card_paths[0], good);
  EXPECT_EQ(saved.card_paths[1], fresh);
  EXPECT_EQ(comms::CurrentPortSettings(link), saved);
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "the dialog makes no card";
}

TEST_F(PortDialog, IsNotShownOutsideTheUiThread) {
  comms::LinkRecord link;
  bool saved = true;
  // The join comes before `saved` is read, so the two threads never touch it at once. It starts
  // true, so false must be the call's own result.
  std::thread([&] { saved = comms::DialogBoxComms(link, 0); }).join();
  EXPECT_FALSE(saved);
}

} // namespace

namespace {

// A reader (simulated) named as slot 1's card: Detect says what answers on
// it and on a device that is no reader; OK checks the reader and saves it.
TEST_F(PortDialog, DetectSaysWhatAnswersOnEachDeviceAndAReaderIsSavedAsASlotsCard) {
  auto sim = std::move(*cartsim::ReaderSimulator::Create(std::vector<uint8_t>(131072, 0)));
  // Each simulator serves on a thread of its own, because this thread is held in the dialog while
  // the devices are asked.
  std::thread serving([&] { sim->Serve(); });
  cartsim::ReaderFaults mute;
  // Zero makes this device silent from the start, so that Detect gets no answer even to its first
  // question, identify.
  mute.silent_after = 0;
  auto silent = std::move(*cartsim::ReaderSimulator::Create(std::vector<uint8_t>(131072, 0), mute));
  std::thread serving_silent([&] { silent->Serve(); });

  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  platform::ScriptedInteractions ui;
  QString before, asking, after;
  WhenShown(
      [&](QDialog& d) {
        auto* readers = d.findChild<QLabel*>("readers");
        ASSERT_NE(readers, nullptr);
        before = readers->text();
        d.findChild<QLineEdit*>("card0")->setText(QString::fromStdString(sim->Path()));
        d.findChild<QLineEdit*>("card1")->setText(QString::fromStdString(silent->Path()));
        auto* detect = d.findChild<QPushButton*>("detect");
        detect->click();
        // The window goes on while the devices are asked; the answer comes
        // back to the label.
        asking = readers->text();
        // A limit on the wait: if no answer comes back, the text checks fail after 30 seconds
        // instead of the test hanging.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The button stays disabled while the devices are asked, so its coming back marks the end.
        // This callback itself runs inside the event loop, so events must be handled here or the
        // answer could not reach the label.
        while (!detect->isEnabled() && std::chrono::steady_clock::now() < guard)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        after = readers->text();
        // Leaves only the answering reader for OK to check; the silent one would otherwise be
        // saved or refused as the card of slot 2.
        d.findChild<QLineEdit*>("card1")->clear();
      },
      QDialogButtonBox::Ok);
  EXPECT_TRUE(comms::DialogBoxComms(link, 0, ui));
  // Stopped only after the dialog has closed, because OK still talks to the reader, and before the
  // joins, which wait for Serve to return.
  sim->Stop();
  silent->Stop();
  serving.join();
  serving_silent.join();

  EXPECT_FALSE(before.isEmpty()) << "the devices present, or that there are none";
  EXPECT_EQ(asking.toStdString(), "Asking each device what answers on it...");
  EXPECT_TRUE(after.contains(QString::fromStdString(sim->Path() + ": card reader, firmware 0.7")))
      << after.toStdString();
  EXPECT_TRUE(after.contains(QString::fromStdString(silent->Path() + ": no answer to identify")))
      << after.toStdString();
  EXPECT_EQ(comms::LoadPortSettings().card_paths[0], sim->Path());
}

} // namespace
