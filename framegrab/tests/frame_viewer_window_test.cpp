// framegrab's window as a frame buffer viewer, offscreen: view depths and
// the palette, zoom and scroll bars, the mouse position, the selection and
// what is done with it, Open File (dumps and real TIM files), and the
// emulator's frame buffer from a small HTTP server run by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "base/file_io.h"
#include "common/tests/cartridge_window_test.h"
#include "framegrab/app/frame_view.h"
#include "framegrab/app/grab_window.h"
#include "framegrab/app/manual_snap_dialog.h"
#include "framegrab/app/viewer_settings.h"
#include "framegrab/app/window_ids.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/tim_file.h"
#include "link/tests/settings_folder.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"
#include "platform/status_bar.h"

namespace framegrab {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

const fs::path TIMS = fs::path(SUITE_SHARED_DATA) / "tims";

// 15-bit colour as the console keeps it: red bits 0-4, green 5-9, blue 10-14.
constexpr uint16_t Word15(unsigned r, unsigned g, unsigned b) {
  // Each component must be 0 to 31, or it would spill into its neighbour. Bit 15, the
  // semi-transparency bit, stays clear. Word15(1, 2, 3) is 1 | 64 | 3072 = 0x0C41.
  return static_cast<uint16_t>(r | g << 5 | b << 10);
}
// A 5-bit component widened as the format says: c * 255 / 31, rounded.
int Widen(unsigned c) { return static_cast<int>((c * 255 + 15) / 31); }
// Works out the colour apart from the decoder, so that both must agree. Component 16 gives (16 *
// 255 + 15) / 31 = 132, where adding 15 makes the integer division round to the nearest.
QRgb Rgb15(unsigned r, unsigned g, unsigned b) { return qRgb(Widen(r), Widen(g), Widen(b)); }

// The dump the tests open: words 0x3210 and 0xBA98 side by side at 0,0
// (4-bit indices 0..B), a palette on line 511 (entry i: red i, green 31 - i,
// blue 2i), and 0xABCD at 5,3.
constexpr uint32_t PALETTE_Y = 511;
// Words not set here are 0. The low nibble comes first, so at 4 bits pixels 0 to 3 have indices 0,
// 1, 2, 3 and pixels 4 to 7 have 8, 9, A, B. Palette entries 32 apart have the same colour, so a
// test that tells two palettes apart must not compare such a pair.
FrameBuffer TestFrame() {
  FrameBuffer frame;
  frame.At(0, 0) = 0x3210;
  frame.At(1, 0) = 0xBA98;
  frame.At(5, 3) = 0xABCD;
  for (unsigned i = 0; i < 256; ++i) frame.At(i, PALETTE_Y) = Word15(i & 31, 31 - (i & 31), (2 * i) & 31);
  return frame;
}
QRgb PaletteColour(unsigned i) { return Rgb15(i & 31, 31 - (i & 31), (2 * i) & 31); }

// Drives the real window against a simulated console. Dialogs and message boxes get their answers
// from m_ui, which must be queued before the command that asks for them. An ASSERT inside one of
// these helpers ends the helper, not the test that called it.
class ViewerWindowTest : public window_test::CartridgeWindowTest<GrabWindow> {
public:
  void Open(const cartsim::ConsoleOptions& options) override {
    ASSERT_TRUE(Attach(options, 1000));
    // The window is built on the link, so the console has to be attached first; if that fails,
    // Open returns without a window.
    m_window = std::make_unique<GrabWindow>(Link(), m_ui, "", [] {});
    m_window->show();
    platform::ProcessPendingEvents();
  }

  // Goes through the menu's action, so the test also covers that the command is in the menu and
  // connected.
  void Command(unsigned id) {
    QAction* action = platform::FindMenuCommand(m_window->Menus(), id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }
  QString PositionText() const { return m_window->Status()->Text(POSITION_PART); }
  FrameView& View() { return *m_window->View(); }
  QWidget* Viewport() { return View().viewport(); }
  const QImage& Image() const { return m_window->CurrentImage(); }

  // Snaps and fetches finish through the event loop, so sleeping alone would wait for nothing. The
  // loop gives up after 5000 rounds of at least 2 ms, some 10 seconds, and then fails instead of
  // hanging.
  void WaitWhile(const std::function<bool()>& busy) {
    for (int i = 0; i < 5000 && busy(); ++i) {
      platform::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(busy());
  }

  // The stream is a temporary, closed at the end of its statement, so the file is complete when
  // the path is returned. The name frame.bin shows up in the status bar texts expected below.
  fs::path WriteDump(const FrameBuffer& frame) {
    const fs::path path = m_dir / "frame.bin";
    const std::vector<uint8_t> bytes = DumpBytes(frame);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void OpenTestDump() { ASSERT_TRUE(m_window->OpenFile(WriteDump(TestFrame()).string())); }

  // Mouse input as the user gives it (QTest does not carry held buttons
  // into moves).
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers modifiers = {}) {
    // `held` is the state after the event, as Qt defines it: a press includes its own button, a
    // release no longer does. Sending is synchronous, so the window has reacted when this returns.
    QMouseEvent event(type, at, Viewport()->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(Viewport(), &event);
  }
  // Both ends belong to the rectangle: from 1,1 to 6,4 selects 6 x 4 pixels. The stop halfway
  // makes the selection grow in steps, as under a real mouse.
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Qt delivers a move without a held button only to a widget with mouse tracking, so this also
  // depends on the viewport having it on.
  void Hover(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }

  linktest::SettingsFolder m_settings{std::nullopt};
};

// Each view depth shows the same words anew: at 15 and 24 bits as colours,
// at 4 and 8 bits through the palette.
TEST_F(ViewerWindowTest, ViewDepthsChangeThePicture) {
  OpenTestDump();
  ASSERT_TRUE(m_window->SetPalette(0, PALETTE_Y));
  struct Row {
    const char* name;
    unsigned command;
    Qt::Key key;
    QSize size;
    QPoint pixel;
    QRgb expected;
  };
  // Word 0x3210 at 15 bits is red 0x10, green 0x10, blue 0x0C. At 24 bits the first pixel takes
  // bytes 10 32 and then 98 from the next word. At 8 bits pixel 1 is the high byte 0x32; at 4 bits
  // pixel 6 is the third nibble of 0xBA98, A. A line of 1024 words gives 1024, 682, 2048 or 4096
  // pixels.
  const Row rows[] = {
      {"15-bit", CMD_VIEW_15, Qt::Key_1, QSize(1024, 512), QPoint(0, 0), Rgb15(0x10, 0x10, 0x0C)},
      {"24-bit", CMD_VIEW_24, Qt::Key_2, QSize(682, 512), QPoint(0, 0), qRgb(0x10, 0x32, 0x98)},
      {"8-bit", CMD_VIEW_8, Qt::Key_8, QSize(2048, 512), QPoint(1, 0), PaletteColour(0x32)},
      {"4-bit", CMD_VIEW_4, Qt::Key_4, QSize(4096, 512), QPoint(6, 0), PaletteColour(0xA)},
  };
  for (const Row& row : rows) {
    // Going back to 15 bits first means that a command or key without effect cannot pass on the
    // picture left by the row before.
    Command(CMD_VIEW_15);
    Command(row.command);
    EXPECT_EQ(Image().size(), row.size) << row.name;
    EXPECT_EQ(Image().pixel(row.pixel), row.expected) << row.name;
    EXPECT_TRUE(platform::FindMenuCommand(m_window->Menus(), row.command)->isChecked()) << row.name;
    // The key does the same.
    Command(CMD_VIEW_15);
    QTest::keyClick(Viewport(), row.key);
    EXPECT_EQ(Image().size(), row.size) << row.name << " by key";
  }
}

// Colours with the semi-transparency bit (0xABCD has it) show over a
// checkerboard while the option is on; others stay as they were.
TEST_F(ViewerWindowTest, SemiTransparentColoursCanBeMarked) {
  OpenTestDump();
  // 0xABCD has bit 15 set and 0x3210 has not, so only the first may change. The key turns the
  // marking on and the menu turns it off, which shows that both work on the same state.
  const QRgb plain = Image().pixel(5, 3);
  const QRgb other = Image().pixel(0, 0);
  QTest::keyClick(Viewport(), Qt::Key_T);
  EXPECT_TRUE(platform::FindMenuCommand(m_window->Menus(), CMD_MARK_SEMI_TRANSPARENT)->isChecked());
  EXPECT_NE(Image().pixel(5, 3), plain);
  EXPECT_EQ(Image().pixel(0, 0), other);
  Command(CMD_MARK_SEMI_TRANSPARENT);
  EXPECT_FALSE(platform::FindMenuCommand(m_window->Menus(), CMD_MARK_SEMI_TRANSPARENT)->isChecked());
  EXPECT_EQ(Image().pixel(5, 3), plain);
}

// In 15-bit view a Shift+click on a palette row picks it and shows the
// picture through it, at 4 bits unless 8 were chosen before.
TEST_F(ViewerWindowTest, ShiftClickPicksThePalette) {
  OpenTestDump();
  Command(CMD_VIEW_15);
  ASSERT_EQ(View().Zoom(), 1);
  View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum());
  const QPoint row = View().ViewportPointOf(QPoint(19, static_cast<int>(PALETTE_Y)));
  Mouse(QEvent::MouseButtonPress, row + QPoint(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, row, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  // The click at x 19 is rounded down to 16. Pixel 5 has index 9, so it now shows entry 16 + 9 =
  // 25, whose red is 25; through a palette at x 0 it would be entry 9 with red 9.
  EXPECT_EQ(m_window->Viewer().options.clut_x, 16u) << "a palette begins at a multiple of 16 words";
  EXPECT_EQ(m_window->Viewer().options.clut_y, PALETTE_Y);
  EXPECT_EQ(m_window->Viewer().options.depth, ViewDepth::Bits4);
  EXPECT_EQ(Image().pixel(5, 0), PaletteColour(16 + 0x9));
  EXPECT_TRUE(View().Selection().isEmpty());

  // Typed in the dialog.
  QTimer::singleShot(0, [] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>(QString::number(ID_PALETTE_X))->setValue(0);
    dialog->findChild<QSpinBox*>(QString::number(ID_PALETTE_Y))->setValue(PALETTE_Y);
    dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
  });
  // The dialog is modal and this call returns only once it is closed. The timer set before it
  // fires inside the dialog's own event loop and presses OK; set afterwards, it would come too
  // late.
  Command(CMD_CHOOSE_PALETTE);
  EXPECT_EQ(m_window->Viewer().options.clut_x, 0u);
  EXPECT_EQ(Image().pixel(5, 0), PaletteColour(0x9));
}

// Zoom: the picture grows with scroll bars and the window may be resized;
// back at 1x it fits the picture again.
TEST_F(ViewerWindowTest, ZoomShowsScrollBarsAndFitsAgainAt1x) {
  // The snapped picture is 320 x 240, small enough to be shown whole at 1x. The window's size is
  // kept to compare with after the zooming.
  Command(CMD_AUTOSNAP);
  WaitWhile([&] { return m_window->SnapRunning(); });
  const QSize window_at_1x = m_window->size();
  EXPECT_FALSE(View().horizontalScrollBar()->isVisible());

  // Zoom commands have consecutive ids, so CMD_ZOOM_1 + 3 is 4x: 320 x 240 becomes 1280 x 960.
  // Equal minimum and maximum sizes mean a fixed window, which is expected at 1x only.
  Command(CMD_ZOOM_1 + 3);
  platform::ProcessPendingEvents();
  EXPECT_EQ(View().Zoom(), 4);
  EXPECT_EQ(View().ZoomedSize(), QSize(1280, 960));
  EXPECT_TRUE(View().horizontalScrollBar()->isVisible());
  EXPECT_TRUE(View().verticalScrollBar()->isVisible());
  EXPECT_GT(View().horizontalScrollBar()->maximum(), 0);
  EXPECT_NE(m_window->minimumSize(), m_window->maximumSize()) << "resizable beyond 1x";
  EXPECT_TRUE(platform::FindMenuCommand(m_window->Menus(), CMD_ZOOM_1 + 3)->isChecked());

  // Keys and Ctrl+wheel step the zoom.
  QTest::keyClick(Viewport(), Qt::Key_Minus);
  EXPECT_EQ(View().Zoom(), 3);
  QTest::keyClick(Viewport(), Qt::Key_Plus);
  EXPECT_EQ(View().Zoom(), 4);
  const QPoint centre = Viewport()->rect().center();
  // 120 is one notch of an ordinary wheel, and turning it up with Ctrl held is one zoom step, from
  // 4x to 5x.
  QWheelEvent wheel(centre, Viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Viewport(), &wheel);
  EXPECT_EQ(View().Zoom(), 5);
  // Nearest neighbour: a zoomed pixel is one colour all over.
  QImage shown(Viewport()->size(), QImage::Format_RGB32);
  Viewport()->render(&shown);
  // At 5x a picture pixel covers offsets 0 to 4, so corner + 4 is still the same pixel. Zooming
  // may have scrolled picture pixel 5,5 out of sight, in which case there is nothing to compare.
  const QPoint corner = View().ViewportPointOf(QPoint(5, 5));
  if (Viewport()->rect().contains(corner + QPoint(4, 4))) {
    EXPECT_EQ(shown.pixel(corner), shown.pixel(corner + QPoint(4, 4)));
  }

  Command(CMD_ZOOM_FIT);
  platform::ProcessPendingEvents();
  // Zoom() returns the constant ZOOM_FIT here, not a factor; the factor in use comes from Scale().
  EXPECT_EQ(View().Zoom(), FrameView::ZOOM_FIT);
  EXPECT_FALSE(View().horizontalScrollBar()->isVisible());

  Command(CMD_ZOOM_1);
  platform::ProcessPendingEvents();
  EXPECT_EQ(View().size(), QSize(320, 240));
  EXPECT_EQ(m_window->size(), window_at_1x);
  EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize());
}

// The status bar shows the frame buffer position and word under the mouse,
// at any zoom and depth, and what was opened once the mouse leaves.
TEST_F(ViewerWindowTest, StatusBarShowsThePositionUnderTheMouse) {
  OpenTestDump();
  struct Row {
    const char* name;
    unsigned depth_command;
    int zoom;
    QPoint pixel;
    const char* expected;
  };
  constexpr Row rows[] = {
      {"15-bit 1x", CMD_VIEW_15, 1, QPoint(5, 3), "X 5 Y 3 = ABCD"},
      {"15-bit 3x", CMD_VIEW_15, 3, QPoint(5, 3), "X 5 Y 3 = ABCD"},
      {"4-bit 2x", CMD_VIEW_4, 2, QPoint(23, 3), "X 5 Y 3 = ABCD"},
      {"4-bit next word", CMD_VIEW_4, 1, QPoint(4, 0), "X 1 Y 0 = BA98"},
      {"24-bit", CMD_VIEW_24, 1, QPoint(3, 3), "X 4 Y 3 = 0000"},
  };
  for (const Row& row : rows) {
    Command(row.depth_command);
    m_window->SetZoom(row.zoom);
    // Scrolled back to the corner so that the tested pixel is in sight, whatever the row before
    // left.
    View().horizontalScrollBar()->setValue(0);
    View().verticalScrollBar()->setValue(0);
    // Aims at the middle of the zoomed pixel, since a point on its border could be taken for the
    // neighbour. At 3x the offset is 1, at 1x it is 0.
    const double scale = View().Scale();
    Hover(View().ViewportPointOf(row.pixel) +
          QPoint(static_cast<int>(scale / 2), static_cast<int>(scale / 2)));
    EXPECT_EQ(PositionText(), row.expected) << row.name;
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&View(), &leave);
  // Once the mouse has left, the part shows again what was opened, so the earlier text must have
  // been kept while positions were displayed.
  EXPECT_EQ(PositionText(), "frame.bin: frame buffer dump");
}

// A dragged rectangle is saved as PNG, BMP or TIM: the words it covers at
// the view depth.
TEST_F(ViewerWindowTest, SaveSelectionWritesTheDraggedRectangle) {
  OpenTestDump();
  // No view command follows: choosing a palette has to turn the 15-bit view into a 4-bit one, and
  // the TIM's mode below depends on it.
  ASSERT_TRUE(m_window->SetPalette(0, PALETTE_Y));
  m_window->SetZoom(2);
  View().horizontalScrollBar()->setValue(0);
  View().verticalScrollBar()->setValue(0);
  // Picture pixels 1,1 to 6,4 at 4 bits: words 0 to 1 across, lines 1 to 4.
  Drag(View().ViewportPointOf(QPoint(1, 1)), View().ViewportPointOf(QPoint(6, 4)));
  EXPECT_EQ(View().Selection(), QRect(1, 1, 6, 4));
  // A file can hold only whole words, so the selection is widened to them: pixels 1 to 6 lie in
  // words 0 and 1. The saved pictures are therefore 2 * 4 = 8 pixels wide, not 6.
  EXPECT_EQ(m_window->SelectedRect(), (FrameRect{0, 1, 2, 4}));

  struct Row {
    const char* name;
    const char* file;
  };
  constexpr Row rows[] = {{"PNG", "sel.png"}, {"BMP", "sel.bmp"}, {"TIM", "sel.tim"}};
  for (const Row& row : rows) {
    const fs::path path = m_dir / row.file;
    m_ui.QueueFile(path.string());
    Command(CMD_SAVE_SELECTION);
    ASSERT_TRUE(fs::exists(path)) << row.name;
    if (std::string(row.name) == "TIM") {
      const auto tim = ReadTimFile(path.string());
      ASSERT_TRUE(tim.Ok()) << tim.Failure().Message();
      EXPECT_EQ(tim->mode, TimMode::Bits4);
      EXPECT_EQ(tim->image_rect, (FrameRect{0, 1, 2, 4}));
      ASSERT_TRUE(tim->has_clut);
      // At 4 bits the palette is stored as 16 entries, with its own place in the frame buffer.
      EXPECT_EQ(tim->clut_rect, (FrameRect{0, PALETTE_Y, 16, 1}));
      EXPECT_EQ(tim->clut_words[3], TestFrame().At(3, PALETTE_Y));
    } else {
      const QImage saved(QString::fromStdString(path.string()));
      EXPECT_EQ(saved.size(), QSize(8, 4)) << row.name;
      EXPECT_EQ(saved.pixel(0, 0), PaletteColour(0)) << row.name;
    }
  }
  // 54 bytes of headers, then four lines of 8 pixels at 3 bytes. 24 is a multiple of 4, so BMP
  // adds no padding to the lines.
  EXPECT_EQ(fs::file_size(m_dir / "sel.bmp"), 54u + 24u * 4u);
  EXPECT_TRUE(m_ui.BoxTexts().empty());
}

// Snap Selection takes the selected words from the console at the view
// depth; at 4 bits the picture stays at 4 bits.
TEST_F(ViewerWindowTest, SnapSelectionTakesTheSelectedArea) {
  Command(CMD_AUTOSNAP);
  WaitWhile([&] { return m_window->SnapRunning(); });
  EXPECT_EQ(PositionText(), "Snapped 0,0 320x240 at 15 bits");
  // At 15 bits a pixel is a word, and the picture begins at 0,0, so the selection's numbers are
  // also its place in the frame buffer.
  View().SetSelection(QRect(8, 4, 32, 16));
  Command(CMD_SNAP_SELECTION);
  WaitWhile([&] { return m_window->SnapRunning(); });
  EXPECT_EQ(m_window->Request().width, 256) << "Manual Snap's stored values stay";
  EXPECT_EQ(Image().size(), QSize(32, 16));
  EXPECT_EQ(m_window->Viewer().shown, (FrameRect{8, 4, 32, 16}));
  EXPECT_EQ(PositionText(), "Snapped 8,4 32x16 at 15 bits");
  EXPECT_TRUE(View().Selection().isEmpty());

  Command(CMD_VIEW_4);
  // The picture now begins at 8,4, and the selection counts from its corner. 16 pixels at 4 bits
  // are 4 words, so the area taken is 8,4 with 4 x 8 words, which gives 16 x 8 pixels again.
  View().SetSelection(QRect(0, 0, 16, 8));
  Command(CMD_SNAP_SELECTION);
  WaitWhile([&] { return m_window->SnapRunning(); });
  EXPECT_EQ(m_window->Viewer().shown, (FrameRect{8, 4, 4, 8}));
  EXPECT_EQ(m_window->Viewer().options.depth, ViewDepth::Bits4);
  EXPECT_EQ(Image().size(), QSize(16, 8));
}

// "From View" fills the Manual Snap edits with the displayed area, or the
// selection; nothing is stored until OK.
TEST_F(ViewerWindowTest, ManualSnapFillsInTheDisplayedAreaOrTheSelection) {
  Command(CMD_AUTOSNAP);
  WaitWhile([&] { return m_window->SnapRunning(); });
  Command(CMD_MANUAL_SNAP);
  ManualSnapDialog& dialog = *m_window->ManualDialog();
  auto* fill = dialog.findChild<QPushButton*>(QString::number(ID_FILL_AREA));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->text(), "From View");
  // Reads the edits anew at each call, so it can be used before and after the button.
  const auto edits = [&] {
    return QStringList{dialog.Edit(ManualField::X)->text(), dialog.Edit(ManualField::Y)->text(),
                       dialog.Edit(ManualField::Width)->text(), dialog.Edit(ManualField::Height)->text()};
  };
  // Before the button is pressed the edits hold the stored values, 256 x 240, which differ from
  // the 320 x 240 on screen; the next check can therefore see the fill.
  EXPECT_EQ(edits(), (QStringList{"0", "0", "256", "240"}));
  QTest::mouseClick(fill, Qt::LeftButton);
  EXPECT_EQ(edits(), (QStringList{"0", "0", "320", "240"}));
  EXPECT_FALSE(dialog.Box24()->isChecked());

  View().SetSelection(QRect(16, 8, 40, 20));
  QTest::mouseClick(fill, Qt::LeftButton);
  EXPECT_EQ(edits(), (QStringList{"16", "8", "40", "20"}));
  // Leaving with Back drops what was filled in, so the stored width is still 256. The dialog
  // object outlives its closing: `dialog` and `fill` are used again below.
  dialog.PressBack();
  EXPECT_EQ(m_window->Request().width, 256);

  // At 24 bits the width is in pixels and the box is ticked.
  Command(CMD_VIEW_24);
  // 20 pixels at 24 bits cover 30 words. The edit must say 20, because the request does the
  // conversion to words itself.
  View().SetSelection(QRect(0, 0, 20, 10));
  Command(CMD_MANUAL_SNAP);
  QTest::mouseClick(fill, Qt::LeftButton);
  EXPECT_EQ(edits(), (QStringList{"0", "0", "20", "10"}));
  EXPECT_TRUE(dialog.Box24()->isChecked());
  dialog.PressBack();
}

// Real TIM files are placed where they belong over a dark background,
// shown through their palette, listed and selected.
TEST_F(ViewerWindowTest, OpenFilePlacesTimFilesAndListsThem) {
  const fs::path four = TIMS / "nolibgs-TIM4.tim";
  const fs::path sixteen = TIMS / "nolibgs-TIM16.tim";
  const auto four_tim = ReadTimFile(four.string());
  const auto sixteen_tim = ReadTimFile(sixteen.string());
  // The expected places and colours come from the files' own headers and words, so both must be
  // readable before the window is judged by them.
  ASSERT_TRUE(four_tim.Ok() && sixteen_tim.Ok());

  m_ui.QueueFile(four.string());
  Command(CMD_OPEN_FILE);
  EXPECT_EQ(m_window->Viewer().shown, WHOLE_FRAME_BUFFER);
  EXPECT_EQ(m_window->Viewer().options.depth, ViewDepth::Bits4);
  EXPECT_EQ(m_window->Viewer().options.clut_x, four_tim->clut_rect.x);
  EXPECT_EQ(m_window->Viewer().options.clut_y, four_tim->clut_rect.y);
  // The first pixel of the image, by hand: index bits 0-3 of its first word,
  // looked up in the palette block.
  const FrameRect at = four_tim->image_rect;
  const uint16_t colour = four_tim->clut_words[four_tim->image_words[0] & 0xF];
  EXPECT_EQ(Image().pixel(static_cast<int>(at.x * 4), static_cast<int>(at.y)),
            Rgb15(colour & 31, (colour >> 5) & 31, (colour >> 10) & 31));
  // The selection counts picture pixels, four to a word at 4 bits across and one to a line down.
  EXPECT_EQ(View().Selection(), QRect(at.x * 4, at.y, at.width * 4, at.height));

  // Opening a second TIM adds it to the frame buffer that is there and switches the view to its
  // depth, 16-bit TIMs being shown as 15-bit colour.
  ASSERT_TRUE(m_window->OpenFile(sixteen.string()));
  EXPECT_EQ(m_window->Viewer().options.depth, ViewDepth::Bits15);
  const FrameRect at16 = sixteen_tim->image_rect;
  EXPECT_EQ(m_window->Viewer().frame.At(at16.x, at16.y), sixteen_tim->image_words[0]);
  EXPECT_EQ(m_window->Viewer().frame.At(at.x, at.y), four_tim->image_words[0]) << "the first stays";
  EXPECT_EQ(m_window->Viewer().frame.At(1023, 511), 0) << "dark background";

  // The list's entries have consecutive ids from CMD_FIRST_IMAGE on. The actions exist beyond the
  // files opened, but are hidden.
  QAction* first = platform::FindMenuCommand(m_window->Menus(), CMD_FIRST_IMAGE);
  QAction* second = platform::FindMenuCommand(m_window->Menus(), CMD_FIRST_IMAGE + 1);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(platform::FindMenuCommand(m_window->Menus(), CMD_FIRST_IMAGE + 2)->isVisible());
  EXPECT_TRUE(first->text().startsWith("nolibgs-TIM4.tim (4-bit at ")) << first->text().toStdString();
  // Choosing an entry brings back that image's depth and selects it. SelectedRect counts words, so
  // it equals the rectangle from the file without any factor.
  first->trigger();
  EXPECT_EQ(m_window->Viewer().options.depth, ViewDepth::Bits4);
  EXPECT_EQ(m_window->SelectedRect(), at);
}

TEST_F(ViewerWindowTest, OpenFileShowsADumpWhole) {
  m_ui.QueueFile(WriteDump(TestFrame()).string());
  Command(CMD_OPEN_FILE);
  EXPECT_EQ(Image().size(), QSize(1024, 512));
  // 0xABCD split by hand: bits 0-4 are 0x0D, 5-9 are 0x1E and 10-14 are 0x0A; bit 15 does not show
  // while marking is off.
  EXPECT_EQ(Image().pixel(5, 3), Rgb15(0x0D, 0x1E, 0x0A));
  EXPECT_EQ(PositionText(), "frame.bin: frame buffer dump");
  EXPECT_TRUE(m_ui.BoxTexts().empty());

  // Dropped on the picture.
  const fs::path tim = TIMS / "nolibgs-TIM16.tim";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tim.string()))});
  // Qt offers a drop only to a widget that accepted the drag before, hence the enter event first.
  // Both events keep just a pointer to `data`, which must outlive them.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(Viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(Viewport(), &drop);
  // `placed` counts the TIM files put into the frame buffer; the dump opened before is not among
  // them.
  EXPECT_EQ(m_window->Viewer().placed.size(), 1u);
  EXPECT_EQ(PositionText(), "nolibgs-TIM16.tim: 16-bit TIM at 768,0 64x128");
}

// A file that is neither is told, and nothing changes.
TEST_F(ViewerWindowTest, BadFilesAreToldAndChangeNothing) {
  OpenTestDump();
  // A copy, because Image() refers to the window's current picture and would change along with it.
  const QImage before = Image();
  const auto tim = base::ReadWholeFile((TIMS / "nolibgs-TIM4.tim").string(), 1 << 20);
  ASSERT_TRUE(tim.Ok());
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  // Text has no TIM beginning, so it is measured as a dump and the message names the size
  // expected. The first 100 bytes of a real TIM still begin like one, so its message is checked
  // just for the file's name.
  const Row rows[] = {
      {"dump one byte short", std::vector<uint8_t>(FRAME_BUFFER_DUMP_BYTES - 1, 0), "1048575"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "1048576"},
      {"truncated TIM", std::vector<uint8_t>(tim->begin(), tim->begin() + 100), "bad.bin"},
  };
  for (const Row& row : rows) {
    const fs::path path = m_dir / "bad.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(row.bytes.data()),
               static_cast<std::streamsize>(row.bytes.size()));
    // Cleared for each row, so that a count of 1 means one message for this file. The answer is
    // queued first because the box opens inside OpenFile.
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Ok);
    EXPECT_FALSE(m_window->OpenFile(path.string())) << row.name;
    ASSERT_EQ(m_ui.Shown().size(), 1u) << row.name;
    EXPECT_EQ(m_ui.Shown()[0].caption, "framegrab version 0.02") << row.name;
    EXPECT_NE(m_ui.Shown()[0].text.find(row.says), std::string::npos)
        << row.name << ": " << m_ui.Shown()[0].text;
    EXPECT_EQ(Image(), before) << row.name;
    EXPECT_EQ(PositionText(), "frame.bin: frame buffer dump") << row.name;
  }
}

// A small HTTP server: each connection reads the request and gets
// `answer` (or nothing at all when it is empty).
class TinyHttpServer {
public:
  // Port 0 lets the system pick a free port, which Url() then reports. The server runs on the
  // test's own thread, so it answers only while events are processed, as WaitWhile does.
  TinyHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // The bytes of every connection are added up here, so the start of m_request is the
          // first request made. A request can arrive in pieces; the blank line marks the end of
          // its headers.
          m_request += socket->readAll();
          if (!m_request.contains("\r\n\r\n") || answer.isEmpty()) return;
          ++requests;
          socket->write(answer);
          // Closes only after the pending bytes are written, so a large answer is not cut off.
          socket->disconnectFromHost();
        });
      }
    });
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()); }
  // The length announced is the body's real one, so a body of the wrong size is still a whole HTTP
  // answer, and it is the window that must refuse it.
  static QByteArray Ok(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  // Looked up when a request arrives, so a test can change it between fetches.
  QByteArray answer;
  QByteArray m_request;
  // Counts answers given; requests left waiting with an empty `answer` are not included.
  int requests = 0;

private:
  QTcpServer m_server;
};

QByteArray DumpBody(const FrameBuffer& frame) {
  const std::vector<uint8_t> bytes = DumpBytes(frame);
  // This constructor copies the bytes, which is needed because the vector ends with the function.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The dialog keeps the address in the settings; the frame buffer comes
// whole; F5 fetches it again.
TEST_F(ViewerWindowTest, EmulatorFrameBufferIsFetchedAndRefreshed) {
  TinyHttpServer server;
  server.answer = TinyHttpServer::Ok(DumpBody(TestFrame()));
  EXPECT_EQ(m_window->Settings().emulator_url, "http://127.0.0.1:8080");
  const std::string url = server.Url();
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QString::number(ID_EMULATOR_URL))->setText(QString::fromStdString(url));
    dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
  });
  // Returns after the dialog closes with OK, which also starts the fetch; the answer arrives
  // later, during the wait.
  Command(CMD_EMULATOR);
  WaitWhile([&] { return m_window->FetchRunning(); });
  // gtest evaluates the streamed text only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(m_ui.BoxTexts().empty()) << m_ui.BoxTexts().front();
  EXPECT_TRUE(server.m_request.startsWith("GET /api/v1/gpu/vram/raw HTTP/1.1\r\n"))
      << server.m_request.left(80).data();
  EXPECT_EQ(Image().size(), QSize(1024, 512));
  EXPECT_EQ(m_window->Viewer().frame.At(5, 3), 0xABCD);
  // Read from the stored settings, not from the window, to show that the address was saved.
  EXPECT_EQ(LoadViewerSettings().emulator_url, url);

  FrameBuffer changed = TestFrame();
  changed.At(5, 3) = 0x1234;
  server.answer = TinyHttpServer::Ok(DumpBody(changed));
  m_window->activateWindow(); // as when the dialog has closed
  platform::ProcessPendingEvents();
  QTest::keyClick(Viewport(), Qt::Key_F5);
  // True right after the key because the fetch needs the event loop to go on. It shows that F5
  // started a fetch, without which the wait would end at once.
  EXPECT_TRUE(m_window->FetchRunning());
  WaitWhile([&] { return m_window->FetchRunning(); });
  EXPECT_TRUE(m_ui.BoxTexts().empty()) << m_ui.BoxTexts().front();
  EXPECT_EQ(m_window->Viewer().frame.At(5, 3), 0x1234);

  // Every second, until the interval is set back to 0.
  const auto set_interval = [&](int seconds) {
    QTimer::singleShot(0, [seconds] {
      auto* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QSpinBox*>(QString::number(ID_EMULATOR_INTERVAL))->setValue(seconds);
      dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    // OK in this dialog may start a fetch of its own. Waiting for it keeps that request out of the
    // counts taken afterwards.
    Command(CMD_EMULATOR);
    WaitWhile([&] { return m_window->FetchRunning(); });
  };
  set_interval(1);
  EXPECT_EQ(LoadViewerSettings().refresh_seconds, 1u);
  const int after_ok = server.requests;
  // Two more requests, not one, show that the refresh repeats and did not just run once.
  WaitWhile([&] { return server.requests < after_ok + 2; });
  set_interval(0);
  const int stopped = server.requests;
  // One and a half seconds is longer than the interval of one second, so a timer still running
  // would be noticed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) platform::ProcessPendingEvents();
  EXPECT_EQ(server.requests, stopped);
  EXPECT_TRUE(m_ui.BoxTexts().empty());
}

// Wrong size, too large, HTTP errors, no answer in time and no server: a
// message each time and the picture as it was.
TEST_F(ViewerWindowTest, EmulatorFailuresAreToldAndChangeNothing) {
  OpenTestDump();
  const QImage before = Image();
  TinyHttpServer server;
  std::string absent;
  {
    // Takes a free port and gives it back when the block ends, so that nothing listens there and
    // the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    absent = "http://127.0.0.1:" + std::to_string(closed.serverPort());
  }
  struct Row {
    const char* name;
    QByteArray answer;
    bool absent;
    const char* says;
  };
  // One row for each stage that can fail: the size of the answer, its upper limit, the HTTP
  // status, the time and the connection. The empty answer makes the server keep the connection
  // open and say nothing.
  const Row rows[] = {
      {"one byte short", TinyHttpServer::Ok(QByteArray(FRAME_BUFFER_DUMP_BYTES - 1, 0)), false,
       "expected 1048576 bytes, received 1048575"},
      {"10 MB", TinyHttpServer::Ok(QByteArray(10 * 1024 * 1024, 0)), false, "larger than a frame buffer"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false,
       "answered HTTP 404"},
      {"silent", QByteArray(), false, "no whole answer within"},
      {"absent", QByteArray(), true, "no emulator answers there"},
  };
  // Half a second keeps the silent row short, and well below the limit of WaitWhile, so the
  // window's own time-out ends the fetch.
  m_window->SetFetchTimeLimit(500);
  for (const Row& row : rows) {
    server.answer = row.answer;
    const std::string url = row.absent ? absent : server.Url();
    // Captures `url` by reference, which holds because the dialog is answered within Command,
    // before this round of the loop ends.
    QTimer::singleShot(0, [&] {
      auto* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>(QString::number(ID_EMULATOR_URL))->setText(QString::fromStdString(url));
      dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Ok);
    Command(CMD_EMULATOR);
    WaitWhile([&] { return m_window->FetchRunning(); });
    // Exactly one message per failure, the list having been cleared for this row.
    ASSERT_EQ(m_ui.Shown().size(), 1u) << row.name;
    EXPECT_NE(m_ui.Shown()[0].text.find(row.says), std::string::npos)
        << row.name << ": " << m_ui.Shown()[0].text;
    EXPECT_EQ(Image(), before) << row.name;
  }
}

} // namespace
} // namespace framegrab
