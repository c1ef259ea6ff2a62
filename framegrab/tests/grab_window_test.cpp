// framegrab's window offscreen, on the built-in cartridge: snaps, the
// window size, the Manual Snap dialog, saving, Esc, the popup menu and the
// clipboard.

#include "framegrab/app/grab_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "base/file_io.h"
#include "cartsim/default_console.h"
#include "common/tests/cartridge_window_test.h"
#include "framegrab/app/frame_view.h"
#include "framegrab/app/manual_snap_dialog.h"
#include "framegrab/app/window_ids.h"
#include "framegrab/core/bmp_file.h"
#include "framegrab/core/png_file.h"
#include "link/tests/link_rig.h"
#include "link/tests/settings_folder.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"
#include "platform/status_bar.h"

// Leaks inside the system's font library, seen whenever Qt lays out text,
// are none of ours. (Read by LeakSanitizer when the tests run under it.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace framegrab {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

// The box's caption and its text, joined by a bar, as BoxTexts() hands them back.
const std::string INVALID = "framegrab version 0.02|invalid value";

// Each test drives the window as a user would: menu commands by id, keys and clicks on the view,
// edits in the dialog. m_ui takes the place of the boxes and file choosers: replies are queued
// before the step that asks for them, and Shown() is read afterwards. A test that needs a console
// with a fault calls Open again with its own options.
class GrabWindowTest : public window_test::CartridgeWindowTest<GrabWindow> {
public:
  // A failed ASSERT leaves just the function it stands in, so when Attach fails no new window is
  // made here.
  void Open(const cartsim::ConsoleOptions& options) override {
    ASSERT_TRUE(Attach(options, 1000));
    m_window = std::make_unique<GrabWindow>(Link(), m_ui, "", [this] { ++m_closed; });
    m_window->show();
    // Lets the window be shown and laid out before a test reads sizes from it.
    platform::ProcessPendingEvents();
  }

  // Triggers the menu's own action, so a test also covers the link from id to item. An id that
  // isn't in the menus fails here, with its number, before the null action is used.
  void Command(unsigned id) {
    QAction* action = platform::FindMenuCommand(m_window->Menus(), id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }

  // Runs the UI until the snap under way has ended.
  void WaitForSnap() {
    // 2000 rounds of 2 ms give a snap at least four seconds. Events are run in each round, so the
    // window stays live while the test waits.
    for (int i = 0; i < 2000 && m_window->SnapRunning(); ++i) {
      platform::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(m_window->SnapRunning());
  }

  // Measured at the view, so menu bar and status bar are left out; WindowFor adds them back to get
  // the outer size.
  QSize ClientSize() const { return QSize(m_window->View()->width(), m_window->View()->height()); }
  // The window's size for a client area of `client`, menu bar and status bar added.
  QSize WindowFor(QSize client) const {
    return QSize(client.width(),
                 m_window->Menus()->height() + client.height() + m_window->Status()->height());
  }

  // Issue CMD_MANUAL_SNAP first, as the tests below do: the pointer is used without a check.
  ManualSnapDialog& Dialog() { return *m_window->ManualDialog(); }
  void Type(ManualField field, const QString& text) { Dialog().Edit(field)->setText(text); }

  // Counts calls of the callback that Open passes in. Windows that tests build themselves, without
  // a callback, don't add to it.
  int m_closed = 0;
};

// A damaged port settings file is told at start (the file, the line, the
// reason); a good or missing file is not. The title names the port.
TEST_F(GrabWindowTest, TellsADamagedSettingsFileAtStartAndNamesThePortInTheTitle) {
  // A function that builds the window is passed, not a finished window, because the settings are
  // checked while the window starts.
  ExpectStartUpSettingsCheck([&] { return std::make_unique<GrabWindow>(Link(), m_ui, ""); }, "framegrab version 0.02", "FrameGrab - built-in simulated cartridge");
}

// Yes opens "Setting Port"; the title names the port saved there.
TEST_F(GrabWindowTest, SettingPortFromTheStartUpBoxChangesThePortInTheTitle) {
  // The settings text has to be in place before the window below is built, as that is when it is
  // checked.
  const linktest::SettingsFolder folder(std::string("transport=tcp\nhost=localhost\nbaud=9600\n"));
  m_window.reset();
  ASSERT_TRUE(comms::ReadRegComms(Link(), 0));
  // Queued ahead of the constructor, which asks the question itself and so leaves no later chance
  // to answer.
  m_ui.QueueAnswer(Answer::Yes);
  const std::string socket = (m_dir / "cartsim.sock").string();
  // The constructor further down doesn't return while "Setting Port" is open. The timer is
  // therefore set first and fires inside the dialog's own event loop, where the dialog is the
  // active modal widget; clicking OK then lets the constructor go on.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>("transport_unix")->setChecked(true);
    dialog->findChild<QLineEdit*>("socket")->setText(QString::fromStdString(socket));
    dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
  });
  m_window = std::make_unique<GrabWindow>(Link(), m_ui, "");
  EXPECT_EQ(m_window->windowTitle().toStdString(), "FrameGrab - unix socket " + socket);
  // Loads the settings afresh, to show that the choice was saved and not merely used for this
  // window's title.
  EXPECT_EQ(comms::LoadPortSettings().socket_path, socket);
}

TEST_F(GrabWindowTest, OpensWithMenusAndTheBlackPicture) {
  EXPECT_EQ(m_window->objectName(), "FrameGrab");
  EXPECT_EQ(m_window->windowTitle(), "FrameGrab - built-in simulated cartridge");
  const QList<QAction*> bar = m_window->Menus()->actions();
  // Has to stop the test on failure, since the two entries are indexed next.
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), "Command");
  EXPECT_EQ(bar[1]->text(), "Option");
  const std::pair<const char*, unsigned> commands[] = {
      {"AutoSnap", CMD_AUTOSNAP}, {"Manual Snap", CMD_MANUAL_SNAP}, {"Save to BMP", CMD_SAVE_BMP}};
  // The viewer's commands come after these three.
  const QList<QAction*> items = bar[0]->menu()->actions();
  ASSERT_GE(items.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->text(), commands[i].first);
    // Finding by id must give the very action at this position, so that text and command belong to
    // the same item.
    EXPECT_EQ(platform::FindMenuCommand(m_window->Menus(), commands[i].second), items[i]);
  }
  // The search starts at the Option menu, so an item with this id under Command would not do.
  EXPECT_EQ(platform::FindMenuCommand(bar[1]->menu(), CMD_SETTING_PORT)->text(), "Setting Port");

  // The opening picture is 256 wide and the test pattern 320, so later tests read a width of 256
  // as "no snap has replaced the picture".
  EXPECT_EQ(m_window->CurrentImage().size(), QSize(256, 240));
  EXPECT_EQ(m_window->CurrentImage().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(ClientSize(), QSize(256, 240));
  EXPECT_EQ(m_window->size(), WindowFor(QSize(256, 240)));
  EXPECT_EQ(m_window->Status()->PartCount(), 3);
  EXPECT_EQ(m_window->Status()->Flags(0), platform::STATUS_NO_BORDERS);
}

TEST_F(GrabWindowTest, AutoSnapShowsTheTestPatternAtItsSize) {
  Command(CMD_AUTOSNAP);
  EXPECT_TRUE(m_window->SnapRunning());
  // Part 0 is owner-drawn while a snap runs and goes back to no borders afterwards. This is
  // checked straight after the command, before events are run again.
  EXPECT_EQ(m_window->Status()->Flags(0), platform::STATUS_OWNER_DRAWN);
  WaitForSnap();
  EXPECT_EQ(m_window->CurrentPicture().width, 320u);
  EXPECT_EQ(m_window->CurrentPicture().height, 240u);
  // 320 x 240 pixels of 2 bytes each; a row of 640 bytes needs no padding.
  EXPECT_EQ(m_window->CurrentPicture().ImageSize(), 153600u);
  // White frame, the red marker near the top-left corner, white bar first.
  const QImage& image = m_window->CurrentImage();
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(QColor(image.pixel(5, 5)).red(), 255);
  EXPECT_EQ(QColor(image.pixel(5, 5)).green(), 0);
  EXPECT_EQ(ClientSize(), QSize(320, 240));
  // The view already has its new size; the outer window is measured after one more round of
  // events.
  platform::ProcessPendingEvents();
  EXPECT_EQ(m_window->size(), WindowFor(QSize(320, 240)));
  EXPECT_EQ(m_window->Status()->Flags(0), platform::STATUS_NO_BORDERS);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(GrabWindowTest, SmallPictureKeepsTheSmallestWindow) {
  // Written straight into the window's own request, past the dialog and its checks. 200 x 100 is
  // below the smallest view in both directions, so the image shrinks while the view stays at 256 x
  // 240.
  m_window->Request() = SnapRequest{DEPTH_15, 0, 0, 200, 100};
  ASSERT_TRUE(m_window->StartSnap(&m_window->Request()));
  WaitForSnap();
  EXPECT_EQ(m_window->CurrentImage().size(), QSize(200, 100));
  EXPECT_EQ(ClientSize(), QSize(256, 240));
  platform::ProcessPendingEvents();
  EXPECT_EQ(m_window->size(), WindowFor(QSize(256, 240)));
}

TEST_F(GrabWindowTest, NoSecondSnapWhileOneRuns) {
  // Set by hand, with no snap behind it, so nothing but a wrongly started snap could change the
  // flag during the test.
  Link().busy = 1; // as while a snap runs
  Command(CMD_AUTOSNAP);
  Command(CMD_MANUAL_SNAP);
  Dialog().PressOk();
  EXPECT_FALSE(Dialog().isVisible()) << "OK closes the dialog even so";
  // Some rounds of events, so that a snap started by mistake would have a chance to show.
  for (int i = 0; i < 20; ++i) platform::ProcessPendingEvents();
  // A refused command must leave the flag alone, because it belongs to the snap that is running.
  EXPECT_EQ(Link().busy, 1u);
  EXPECT_EQ(m_window->CurrentPicture().width, 256u);
  EXPECT_EQ(m_window->Status()->Flags(0), platform::STATUS_NO_BORDERS);
  Link().busy = 0;
}

TEST_F(GrabWindowTest, FailedSnapKeepsThePictureAndEndsSilently) {
  cartsim::ConsoleOptions options;
  // Faults are part of the console's options, so the console has to be opened again to get one.
  options.faults.huge_display = true;
  Open(options);
  Command(CMD_AUTOSNAP);
  WaitForSnap();
  EXPECT_EQ(m_window->CurrentPicture().width, 256u);
  EXPECT_EQ(ClientSize(), QSize(256, 240));
  EXPECT_EQ(m_window->Status()->Flags(0), platform::STATUS_NO_BORDERS);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(GrabWindowTest, ManualSnapChecksTheValues) {
  struct Row {
    const char* name;
    const char *x, *y, *w, *h;
    ManualField focus; // the edit to mend
  };
  // Each row spoils one value and leaves the others good. X may go up to 1024 and Y up to 512; an
  // empty or non-numeric edit reads as 0, which is refused as a width or height.
  constexpr Row ROWS[] = {
      {"X 1025", "1025", "0", "256", "240", ManualField::X},
      {"Y 513", "0", "513", "256", "240", ManualField::Y},
      {"W empty", "0", "0", "", "240", ManualField::Width},
      {"W 1025", "0", "0", "1025", "240", ManualField::Width},
      {"H not a number", "0", "0", "256", "abc", ManualField::Height},
      {"H 0", "0", "0", "256", "0", ManualField::Height},
  };
  for (const Row& row : ROWS) {
    Command(CMD_MANUAL_SNAP);
    ASSERT_TRUE(Dialog().isVisible()) << row.name;
    // All four edits are filled in every round, since a refused value can stay stored: Y 513 from
    // one row would otherwise spoil the next.
    Type(ManualField::X, row.x);
    Type(ManualField::Y, row.y);
    Type(ManualField::Width, row.w);
    Type(ManualField::Height, row.h);
    // Drops the boxes of earlier rows, so that the comparison below sees this row's box alone.
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Ok);
    // A real click on the button, found by its id as object name, where other tests call PressOk
    // directly.
    QTest::mouseClick(Dialog().findChild<QWidget*>(QString::number(ID_OK)), Qt::LeftButton);
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{INVALID}) << row.name;
    EXPECT_FALSE(m_ui.Shown().front().had_owner) << row.name;
    EXPECT_TRUE(Dialog().isVisible()) << row.name;
    EXPECT_EQ(Dialog().Edit(ManualField::Height)->text(), row.h) << row.name << ": texts stay as typed";
    EXPECT_FALSE(m_window->SnapRunning()) << row.name;
    Dialog().PressBack();
  }
}

TEST_F(GrabWindowTest, ManualSnapDialogKeepsWhatWasStored) {
  // Y 600 is stored, then refused; the dialog shows it again.
  Command(CMD_MANUAL_SNAP);
  Type(ManualField::Y, "600");
  m_ui.QueueAnswer(Answer::Ok);
  // OK stores Y before refusing it, so the value outlives the Back that follows.
  Dialog().PressOk();
  Dialog().PressBack();
  Command(CMD_MANUAL_SNAP);
  EXPECT_EQ(Dialog().Edit(ManualField::Y)->text(), "600");
  EXPECT_EQ(Dialog().Edit(ManualField::Width)->text(), "256");

  // Back after ticking 24bit leaves the depth flag.
  Type(ManualField::Y, "0");
  Dialog().Box24()->setChecked(true);
  Dialog().PressBack();
  EXPECT_EQ(m_window->Request().depth, DEPTH_15);
  Command(CMD_MANUAL_SNAP);
  EXPECT_FALSE(Dialog().Box24()->isChecked());
  Dialog().PressBack();
}

TEST_F(GrabWindowTest, ManualSnapTakesTheRectangle) {
  Command(CMD_MANUAL_SNAP);
  Type(ManualField::X, "5");
  Type(ManualField::Y, "10");
  Type(ManualField::Width, "101");
  Type(ManualField::Height, "50");
  Dialog().Box24()->setChecked(true);
  Dialog().PressOk();
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_TRUE(m_window->SnapRunning());
  WaitForSnap();
  // X and width are rounded up to a multiple of four, 5 to 8 and 101 to 104; Y and height are
  // taken as typed.
  const SnapRequest& request = m_window->Request();
  EXPECT_EQ(request.x, 8);
  EXPECT_EQ(request.y, 10);
  EXPECT_EQ(request.width, 104);
  EXPECT_EQ(request.height, 50);
  EXPECT_EQ(request.depth, DEPTH_24);
  EXPECT_EQ(m_window->CurrentPicture().bit_count, 24);
  EXPECT_EQ(m_window->CurrentImage().size(), QSize(104, 50));
}

TEST_F(GrabWindowTest, SaveWritesTheCurrentPicture) {
  const fs::path bmp = m_dir / "before.bmp";
  m_ui.QueueFile(bmp.string());
  Command(CMD_SAVE_BMP);
  ASSERT_EQ(m_ui.Shown().size(), 1u);
  const platform::FileRequest& request = m_ui.Shown()[0].request;
  EXPECT_EQ(m_ui.Shown()[0].caption, "Save to BMPFILE");
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.overwrite_prompt);
  EXPECT_EQ(request.default_extension, "BMP");
  ASSERT_FALSE(request.filters.empty());
  EXPECT_EQ(request.filters[0].text, "BMPFILE(*.bmp)");
  EXPECT_EQ(request.filters[0].pattern, "*.bmp");
  // 54 bytes of headers and 256 x 240 pixels of 2 bytes: 54 + 122880.
  EXPECT_EQ(fs::file_size(bmp), 122934u);

  Command(CMD_AUTOSNAP);
  WaitForSnap();
  // The last name is proposed again; a PNG name gives a PNG file.
  m_ui.ClearShown();
  const fs::path png = m_dir / "after.PNG";
  m_ui.QueueFile(png.string());
  Command(CMD_SAVE_BMP);
  EXPECT_EQ(m_ui.Shown()[0].request.proposed_name, bmp.string());
  // The same bytes as the command-line client writes for this picture.
  const auto expected = PngFileBytes(m_window->CurrentPicture());
  ASSERT_TRUE(expected.Ok());
  // The limit leaves room for one byte too many, so a file longer than expected can't pass for an
  // equal one.
  const auto written = base::ReadWholeFile(png.string(), expected->size() + 1);
  ASSERT_TRUE(written.Ok());
  EXPECT_EQ(*written, *expected);
  QImage saved(QString::fromStdString(png.string()));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), m_window->CurrentImage().size());

  // A cancelled chooser writes nothing.
  m_ui.QueueFile(std::nullopt);
  Command(CMD_SAVE_BMP);
  // The two files are before.bmp and after.PNG; a third would come from the cancelled save.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

TEST_F(GrabWindowTest, FailedSaveSaysWhereAndWhy) {
  // The folder "missing" doesn't exist, so the file can't be created. Two replies are queued, the
  // name for the chooser and Ok for the message that follows it.
  const fs::path path = m_dir / "missing" / "shot.bmp";
  m_ui.QueueFile(path.string());
  m_ui.QueueAnswer(Answer::Ok);
  Command(CMD_SAVE_BMP);
  ASSERT_EQ(m_ui.Shown().size(), 2u);
  EXPECT_EQ(m_ui.Shown()[1].caption, "framegrab version 0.02");
  EXPECT_NE(m_ui.Shown()[1].text.find(path.string()), std::string::npos) << m_ui.Shown()[1].text;
  EXPECT_NE(m_ui.Shown()[1].text.find("No such file"), std::string::npos) << m_ui.Shown()[1].text;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(GrabWindowTest, EscSetsTheCancelFlags) {
  // Esc sets both flags even with no snap to cancel, and without a message.
  QTest::keyClick(m_window->View(), Qt::Key_Escape);
  EXPECT_EQ(Link().cancel[0], 1);
  EXPECT_EQ(Link().cancel[1], 1);
  EXPECT_FALSE(m_window->SnapRunning());
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(GrabWindowTest, EscCancelsASlowSnap) {
  cartsim::ConsoleOptions options;
  options.faults.bytes_per_second = 50000; // three seconds for the pattern
  Open(options);
  Command(CMD_AUTOSNAP);
  // Waits until some data has arrived, so that Esc meets a transfer under way and not one still
  // starting.
  for (int i = 0; i < 1000 && Link().progress_done == 0; ++i) {
    platform::ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  QTest::keyClick(m_window->View(), Qt::Key_Escape);
  WaitForSnap();
  // The whole pattern would also be through within WaitForSnap's limit; the width tells a
  // cancelled snap from a finished one.
  EXPECT_EQ(m_window->CurrentPicture().width, 256u);
}

TEST_F(GrabWindowTest, RightClickShowsTheCommandMenu) {
  QTest::mousePress(m_window->View(), Qt::RightButton, {}, QPoint(50, 50));
  platform::ProcessPendingEvents();
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  // The popup is the menu bar's own Command menu, not a copy, so both offer the same items.
  EXPECT_EQ(popup, m_window->Menus()->actions()[0]->menu());
  popup->close();
}

TEST_F(GrabWindowTest, CtrlCCopiesThePicture) {
  Command(CMD_AUTOSNAP);
  WaitForSnap();
  QTest::keyClick(m_window->View(), Qt::Key_C, Qt::ControlModifier);
  const QImage copied = platform::ClipboardImage();
  ASSERT_FALSE(copied.isNull());
  // Images of different formats can compare unequal even when they look the same, so both are
  // brought to one format first.
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            m_window->CurrentImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(GrabWindowTest, ClosingWhileASnapRunsLetsGoOfTheBuffers) {
  cartsim::ConsoleOptions options;
  // 153600 bytes at this rate take over seven seconds, so the snap is still running when the
  // window closes.
  options.faults.bytes_per_second = 20000;
  Open(options);
  Command(CMD_AUTOSNAP);
  m_window->close();
  EXPECT_EQ(m_closed, 1);
  m_window.reset(); // cancels and waits for the worker
}

// The whole way over TCP: a 24-bit picture served by cartsim, snapped by
// the window and saved.
TEST_F(GrabWindowTest, AutoSnapAndSaveOverTcp) {
  m_window.reset();
  const fs::path source = m_dir / "source.ppm";
  {
    // The inner block closes the file, and so writes it out, before the console is given its path.
    std::ofstream out(source, std::ios::binary);
    out << "P6\n6 3\n255\n";
    for (int i = 0; i < 6 * 3 * 3; ++i) out.put(static_cast<char>(i * 5));
  }
  cartsim::ConsoleOptions options;
  options.picture_path = source.string();
  // 24 bits keep all eight bits of a colour; with five, values such as 5 and 10 would not come
  // back exactly.
  options.frame_depth = cartsim::FrameDepth::Bits24;
  linktest::Rig rig(linktest::Way::Tcp, options);
  ASSERT_TRUE(rig.ok);
  // Declared after the rig, so it is destroyed first, while the link it uses still exists. Command
  // and WaitForSnap work on m_window, which is gone here, hence the steps written out below.
  GrabWindow window(rig.link, m_ui, "");
  window.show();
  QAction* autosnap = platform::FindMenuCommand(window.Menus(), CMD_AUTOSNAP);
  autosnap->trigger();
  for (int i = 0; i < 2000 && window.SnapRunning(); ++i) {
    platform::ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(window.SnapRunning());
  ASSERT_EQ(window.CurrentImage().size(), QSize(6, 3));
  EXPECT_EQ(window.CurrentImage().pixel(0, 0), qRgb(0, 5, 10));
  EXPECT_EQ(window.CurrentImage().pixel(5, 2), qRgb(255, 4, 9)); // bytes 51 to 53, times 5

  const fs::path saved = m_dir / "saved.bmp";
  m_ui.QueueFile(saved.string());
  platform::FindMenuCommand(window.Menus(), CMD_SAVE_BMP)->trigger();
  // 6 pixels of 3 bytes make 18, padded to 20: 54 + 3 x 20 bytes.
  EXPECT_EQ(fs::file_size(saved), 114u);
  QImage reread(QString::fromStdString(saved.string()));
  EXPECT_EQ(reread.convertToFormat(QImage::Format_RGB32),
            window.CurrentImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace framegrab
