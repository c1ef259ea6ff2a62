/*
 * Exercises the platform layer over Qt: menus, status bar, input hook, fonts, dialog units, key
 * codes, timers, tasks posted to the UI thread and the clipboard. The fixture makes sure the
 * application object exists before a widget or font is made. Tests with a worker thread join it
 * first and process events afterwards, so they can check the state both before and after a posted
 * change lands. Waits for timers have a deadline.
 */
#include <atomic>
#include <thread>

#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/menu_commands.h"
#include "platform/status_bar.h"
#include "platform/timers.h"
#include "test_app.h"

namespace {

class Widgets : public ::testing::Test {
protected:
  // The first call creates the application and later ones return the same object, so each test may
  // ask for it.
  void SetUp() override { platform_test::TestApp(); }
};

TEST_F(Widgets, MenuCommandsAreFoundAndReportedByIdentifier) {
  QMenuBar bar;
  QMenu* file = platform::AddSubmenu(&bar, "File");
  platform::AddMenuCommand(file, "Open", 100);
  file->addSeparator();
  QAction* loop = platform::AddMenuCommand(file, "Ignore Loop Flag", 101);
  QAction* save = platform::AddMenuCommand(&bar, "Save", 1900); // directly on the bar
  std::vector<unsigned> chosen;
  platform::ConnectMenuCommands(&bar, [&](unsigned id) { chosen.push_back(id); });

  EXPECT_EQ(platform::FindMenuCommand(&bar, 101), loop);
  EXPECT_EQ(platform::FindMenuCommand(&bar, 1900), save);
  EXPECT_EQ(platform::FindMenuCommand(&bar, 102), nullptr);
  EXPECT_EQ(platform::SubmenuAt(&bar, 0), file);
  // Position 1 is the Save command, and position 5 is past the end; both answer null, so callers
  // must check before using the submenu.
  EXPECT_EQ(platform::SubmenuAt(&bar, 1), nullptr); // a command, not a submenu
  EXPECT_EQ(platform::SubmenuAt(&bar, 5), nullptr);

  // Item states are recomputed whenever a menu opens, bar or popup.
  int openings = 0;
  // The handler is registered on the bar alone, yet opening the File popup has to reach it, and
  // exactly once.
  platform::OnMenuOpening(&bar, [&] {
    ++openings;
    save->setEnabled(false);
  });
  file->popup(QPoint(10, 10));
  EXPECT_EQ(openings, 1);
  EXPECT_FALSE(save->isEnabled());
  file->close();
  // Undoes what the opening handler did, so that Save is enabled when it is triggered below.
  save->setEnabled(true);

  // Qt flips a checkable action when it is triggered. The menu code has to counter that, because
  // the program sets the check marks itself.
  loop->setCheckable(true);
  loop->trigger();
  save->trigger();
  EXPECT_EQ(chosen, (std::vector<unsigned>{101, 1900}));
  EXPECT_FALSE(loop->isChecked()) << "choosing an item does not flip its check mark by itself";
}

TEST_F(Widgets, StatusBarPartsTextsAndOwnerDrawing) {
  platform::StatusBar bar;
  bar.resize(300, bar.sizeHint().height());
  // The numbers are right edges, not widths: part 0 ends at 60, and -1 lets the last part run to
  // the bar's full width of 300.
  bar.SetParts({60, 200, -1});
  ASSERT_EQ(bar.PartCount(), 3);
  EXPECT_EQ(bar.PartRect(0).left(), 0);
  // QRect's right() is the last pixel inside the rectangle, hence the + 1.
  EXPECT_EQ(bar.PartRect(0).right() + 1, 60);
  EXPECT_EQ(bar.PartRect(2).right() + 1, 300);
  EXPECT_TRUE(bar.PartRect(3).isNull());
  bar.SetText(1, "44100Hz");
  EXPECT_EQ(bar.Text(1), "44100Hz");
  std::vector<int> drawn;
  bar.SetDrawHandler([&](QPainter& painter, int part, const QRect& rect) {
    drawn.push_back(part);
    painter.fillRect(rect, Qt::red);
  });
  // An owner-drawn part keeps no text: its contents come from the draw handler, and Text answers
  // with an empty string.
  bar.SetText(0, "ignored", platform::STATUS_OWNER_DRAWN);
  EXPECT_EQ(bar.Text(0), "");
  // Grabbing renders the bar at once, without waiting for a paint event, so the handler has run
  // when the next line looks at its calls.
  const QImage image = bar.grab().toImage();
  EXPECT_EQ(drawn, std::vector<int>{0});
  EXPECT_EQ(image.pixelColor(bar.PartRect(0).center()), QColor(Qt::red));
  // The last part must stay unpainted: the handler's red belongs to part 0 alone.
  EXPECT_NE(image.pixelColor(bar.PartRect(2).center()), QColor(Qt::red));
}

TEST_F(Widgets, InputHookSeesKeysAndClicksBeforeTheList) {
  QListWidget list;
  list.addItems({"one", "two", "three"});
  // Starting on row 0 makes a leaked Down key visible, as it would move the selection to row 1.
  list.setCurrentRow(0);
  list.resize(200, 100);
  list.show();
  std::vector<platform::InputEvent> seen;
  platform::InstallInputHook(&list, [&](const platform::InputEvent& event) {
    seen.push_back(event);
    return event.virtual_key == platform::key::DOWN; // take Down away from the list
  });
  QTest::keyClick(&list, Qt::Key_Delete);
  QTest::keyClick(&list, Qt::Key_W);
  QTest::keyClick(&list, Qt::Key_Escape);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 0) << "a key the hook takes never reaches the list";
  QTest::keyClick(&list, Qt::Key_End);
  EXPECT_EQ(list.currentRow(), 2) << "other keys still do";
  const QPoint at = list.visualItemRect(list.item(1)).center();
  // The view receives its mouse events through its viewport, so the clicks go there, in viewport
  // coordinates.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);

  // Down is in the list although the hook takes it: the hook still sees the key, and only the
  // widget does not.
  const std::vector<uint8_t> keys = {platform::key::DELETE, 'W', platform::key::ESCAPE, platform::key::DOWN,
                                     platform::key::END};
  size_t k = 0;
  bool double_click = false, right = false;
  for (const platform::InputEvent& e : seen) {
    if (e.kind == platform::InputKind::KeyDown) {
      // Stops the test before an unexpected extra key would read past the end of the expected
      // ones.
      ASSERT_LT(k, keys.size());
      EXPECT_EQ(e.virtual_key, keys[k++]);
    }
    if (e.kind == platform::InputKind::LeftDoubleClick) double_click = true;
    if (e.kind == platform::InputKind::RightButtonDown) {
      right = true;
      // The hook gives positions relative to the list itself, while itemAt expects viewport
      // coordinates, so the viewport's offset is taken off.
      EXPECT_EQ(list.itemAt(e.position - list.viewport()->pos()), list.item(1));
    }
  }
  // Catches missing keys, which the loop alone would not notice.
  EXPECT_EQ(k, keys.size());
  EXPECT_TRUE(double_click);
  EXPECT_TRUE(right);
}

TEST_F(Widgets, JapaneseFontsHaveTheGlyphs) {
  for (const bool fixed : {true, false}) {
    const QFont font = platform::JapaneseFont(fixed, 9);
    const QFontMetrics metrics(font);
    for (const char32_t c : {U'日', U'ｱ', U'せ', U'A'})
      EXPECT_TRUE(metrics.inFontUcs4(c)) << fixed << " " << unsigned(c);
    // QFontInfo describes the font really in use, which can differ from the one asked for.
    EXPECT_EQ(QFontInfo(font).pointSize(), 9);
  }
  const QFontMetrics fixed(platform::JapaneseFont(true));
  // A narrow and a wide pair of letters take the same room only in a fixed-pitch font.
  EXPECT_EQ(fixed.horizontalAdvance("ii"), fixed.horizontalAdvance("WW")) << "fixed pitch";
}

TEST_F(Widgets, DialogUnitsFollowTheFontAndKeepColumnsTogether) {
  const QFont font = platform::JapaneseFont(false, 9);
  const platform::DialogUnits du(font);
  const QFontMetricsF metrics(font);
  // Four horizontal units are one average letter; eight vertical units one line.
  EXPECT_NEAR(du.X(4 * 52), metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              1);
  EXPECT_EQ(du.Y(8), qRound(metrics.height()));
  // A font twice the size gives a layout twice the size.
  const platform::DialogUnits big(platform::JapaneseFont(false, 18));
  // Five percent of slack, since a font's metrics do not double exactly with its size.
  EXPECT_NEAR(big.X(400), 2 * du.X(400), du.X(400) / 20);
  EXPECT_NEAR(big.Y(400), 2 * du.Y(400), du.Y(400) / 20);
  // Rectangles that share an edge in units share it in pixels, whatever the
  // rounding of their other edges.
  for (int x = 0; x < 40; ++x) {
    // Each of these rectangles ends at unit 41: x = 10 has width 31. Rounding left edge and width
    // separately could put the right edge a pixel off for some x.
    EXPECT_EQ(du.Rect(x, 0, 41 - x, 1).right(), du.Rect(0, 0, 41, 1).right()) << x;
    // The second rectangle starts on the pixel after the first one's last. At x = 0 the first is
    // empty, its right() is -1 and the sum is 0.
    EXPECT_EQ(du.Rect(x, x, 7, 7).left(), du.Rect(0, 0, x, x).right() + 1) << x;
    EXPECT_EQ(du.Rect(x, x, 7, 7).top(), du.Rect(0, 0, x, x).bottom() + 1) << x;
  }
}

TEST_F(Widgets, VirtualKeyCodes) {
  struct Row {
    int qt;
    uint8_t vk;
  };
  // Letters and digits keep their ASCII values, both Enter keys share 0x0D, and a key without a
  // code of its own here, such as the exclamation mark, gives 0.
  constexpr Row rows[] = {{Qt::Key_A, 0x41},      {Qt::Key_Z, 0x5A},      {Qt::Key_0, 0x30},
                          {Qt::Key_3, 0x33},      {Qt::Key_Delete, 0x2E}, {Qt::Key_Escape, 0x1B},
                          {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},  {Qt::Key_Space, 0x20},
                          {Qt::Key_F1, 0x70},     {Qt::Key_Exclam, 0}};
  for (const Row& row : rows) EXPECT_EQ(platform::VirtualKeyFromQt(row.qt), row.vk) << row.qt;
}

TEST_F(Widgets, TimersByIdentifierAndFromAWorker) {
  platform::Timers timers;
  int ticks_a = 0, ticks_b = 0;
  timers.Set(3, 1, [&] { ++ticks_a; });
  // No events run between the two calls, so the first handler has had no chance to tick, and
  // ticks_a must stay 0.
  timers.Set(3, 1, [&] { ++ticks_b; }); // the same identifier: replaced
  EXPECT_EQ(timers.Period(3), 1u);
  // A deadline far beyond the 2 ms needed, so that a stopped timer fails
  // the test instead of hanging it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks_b >= 2; }, 10000)) << "the timer never ticked twice";
  EXPECT_EQ(ticks_a, 0);
  // A worker kills it: the change lands on the UI thread.
  std::thread([&] { timers.Kill(3); }).join();
  // Kill from a worker merely posts the change, so the timer is still active until this thread
  // processes events.
  EXPECT_TRUE(timers.IsActive(3));
  platform::ProcessPendingEvents();
  EXPECT_FALSE(timers.IsActive(3));
  timers.Kill(42); // unknown: nothing happens
  // A tick handler may kill its own timer.
  int ticks_c = 0;
  timers.Set(7, 1, [&] {
    ++ticks_c;
    // Killing stops the timer and cuts its connection but keeps the QTimer object, so the timer
    // whose signal is being delivered is not deleted under it.
    timers.Kill(7);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timers.IsActive(7); }, 10000)) << "the timer never killed itself";
  // Several periods of 1 ms pass here, in which a timer that had not really stopped would tick
  // again.
  QTest::qWait(5);
  EXPECT_EQ(ticks_c, 1);
}

TEST_F(Widgets, PostToUiRunsWorkerTasksOnTheUiThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> on_ui{true};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      // The loop counter is captured by value, because the tasks run after the worker's loop has
      // ended.
      platform::PostToUi([&, i] {
        on_ui = on_ui && platform::IsUiThread();
        order.push_back(i);
      });
    }
  });
  worker.join();
  // Nothing may run before events are processed. Reading the vector needs no lock: the worker has
  // been joined, and the tasks run on this thread.
  EXPECT_TRUE(order.empty());
  platform::ProcessPendingEvents();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(on_ui);
  // With a context that is gone first, the task is dropped.
  bool ran = false;
  auto* context = new QObject;
  platform::PostToUi(context, [&] { ran = true; });
  // The context goes while the task is still waiting in the event queue, which is the case to be
  // tested.
  delete context;
  platform::ProcessPendingEvents();
  EXPECT_FALSE(ran);
}

TEST_F(Widgets, ClipboardTakesShiftJisAndOffersUnicode) {
  // Words with CR LF, a last CR, and the terminator: the clipboard gets the
  // text up to the terminator.
  const uint8_t text[] = {0x82, 0xA0, 0x0D, 0x0A, 'A', 0x0D, 0x00, 'X'};
  ASSERT_TRUE(platform::SetClipboardShiftJis(text));
  // Line ends pass through unchanged, the lone CR included, and the X after the zero byte is cut
  // off.
  EXPECT_EQ(platform::ClipboardTextUtf8(), "あ\r\nA\r");
}

} // namespace
