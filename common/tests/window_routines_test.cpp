/*
 * Checks the shared window routines without a full program window: menu item states, the popup
 * menu, the progress arithmetic and drawing, and the file chooser request. The menu tests share a
 * small menu bar built by the fixture. The progress tests go from the percentage alone, to the bar
 * on a blank image, to a status bar fed by counters and started from another thread. The file test
 * reads back what the routine asked of scripted interactions.
 */
#include <atomic>
#include <thread>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <gtest/gtest.h>

#include "common/choose_file_name.h"
#include "common/menu_items.h"
#include "common/progress_display.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/scripted_interactions.h"
#include "platform/status_bar.h"
#include "platform/tests/test_app.h"
#include "platform/timers.h"

namespace {

using common::MENU_CHECKED;
using common::MENU_GREYED;

class WindowRoutines : public ::testing::Test {
protected:
  // Gives the bar the File submenu at position 0 and the plain command Exit at position 1. The
  // popup test goes by these positions, the other tests by identifier.
  void SetUp() override {
    QMenu* file = platform::AddSubmenu(&bar, "File");
    platform::AddMenuCommand(file, "Download", 40001);
    platform::AddMenuCommand(file, "Ignore Loop Flag", 40002);
    platform::AddMenuCommand(&bar, "Exit", 40003);
  }
  QApplication& app = platform_test::TestApp(); // before any widget
  QMenuBar bar;
};

TEST_F(WindowRoutines, ToggleMenuItemCheckFlipsTheMarkByIdentifier) {
  // The return value is the state after the flip: MENU_CHECKED first, then 0.
  EXPECT_EQ(common::ToggleMenuItemCheck(&bar, 40002), MENU_CHECKED);
  QAction* item = platform::FindMenuCommand(&bar, 40002);
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(common::ToggleMenuItemCheck(&bar, 40002), 0u);
  EXPECT_FALSE(item->isChecked());
  // A missing item also gives 0, so the result alone does not tell it from an item just unchecked.
  EXPECT_EQ(common::ToggleMenuItemCheck(&bar, 99), 0u) << "no such item";
}

TEST_F(WindowRoutines, SetMenuItemStateReplacesTheWholeState) {
  struct Row {
    const char* name;
    uint32_t before;
    uint32_t state;
    bool enabled;
    bool checked;
  };
  constexpr Row rows[] = {
      {"grey an enabled item", 0, MENU_GREYED, false, false},
      {"0 on a checked item", MENU_CHECKED, 0, true, false},
      {"0 on a grey checked item", MENU_GREYED | MENU_CHECKED, 0, true, false},
      {"grey keeps no check", MENU_CHECKED, MENU_GREYED, false, false},
  };
  // The rows share this one item, so each first sets its own starting state and confirms it before
  // the change under test.
  QAction* item = platform::FindMenuCommand(&bar, 40001);
  for (const Row& row : rows) {
    ASSERT_TRUE(common::SetMenuItemState(&bar, 40001, row.before)) << row.name;
    ASSERT_EQ(common::MenuItemState(&bar, 40001), row.before) << row.name;
    EXPECT_TRUE(common::SetMenuItemState(&bar, 40001, row.state)) << row.name;
    EXPECT_EQ(item->isEnabled(), row.enabled) << row.name;
    EXPECT_EQ(item->isChecked(), row.checked) << row.name;
    EXPECT_EQ(common::MenuItemState(&bar, 40001), row.state) << row.name;
  }
  // False reports that no item has the identifier.
  EXPECT_FALSE(common::SetMenuItemState(&bar, 12345, 0));
  // Items directly on the bar are found as well.
  EXPECT_TRUE(common::SetMenuItemState(&bar, 40003, MENU_GREYED));
  EXPECT_FALSE(platform::FindMenuCommand(&bar, 40003)->isEnabled());
}

TEST_F(WindowRoutines, PopupMenuAtTheMouseSendsOrdinaryCommands) {
  std::vector<unsigned> chosen;
  // Connected to the whole bar, so a command chosen in the popup reaches the same handler as one
  // chosen from the bar.
  platform::ConnectMenuCommands(&bar, [&](unsigned id) { chosen.push_back(id); });
  QCursor::setPos(120, 80);
  QMenu* shown = common::ShowPopupMenuAtCursor(nullptr, &bar, 0);
  // Stops the test here on null, since the pointer is used below.
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, platform::SubmenuAt(&bar, 0));
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->pos(), QCursor::pos()) << "top left corner at the mouse";
  platform::FindMenuCommand(shown, 40002)->trigger();
  shown->close();
  EXPECT_EQ(chosen, std::vector<unsigned>{40002});
  EXPECT_EQ(common::ShowPopupMenuAtCursor(nullptr, &bar, 1), nullptr) << "a command is no submenu";
  EXPECT_EQ(common::ShowPopupMenuAtCursor(nullptr, &bar, 7), nullptr);
}

TEST(ProgressPercentage, KeepsTheLastValueUntilBothCountersMove) {
  struct Row {
    uint32_t total, done, previous, expected;
  };
  // In the first three rows a counter is 0, so the previous 37 comes back. The others divide and
  // round down: 1 * 100 / 3 = 33, and 524287 * 100 / 524288 = 99, so 100 appears only when the
  // work is complete.
  constexpr Row rows[] = {
      {0, 0, 37, 37},          {1000, 0, 37, 37},
      {0, 500, 37, 37},        {1000, 500, 0, 50},
      {1000, 1000, 0, 100},    {3, 1, 0, 33},
      {524288, 524287, 0, 99}, {0xFFFFFFFF, 0xFFFFFFFF, 0, 100}, // the product needs 64 bits
  };
  for (const Row& row : rows) {
    EXPECT_EQ(common::ProgressPercentage(row.total, row.done, row.previous), row.expected)
        << row.total << " " << row.done;
  }
}

// The bar in pixels: a blank canvas, the bar drawn at x0, its columns counted.
struct BarRow {
  int x0;
  int h;
  uint32_t percentage;
};

TEST(DrawProgressBar, IsPercentagePixelsLongFromX0InNavy) {
  // Covers the full length, an offset start, a single column, no bar at all, and 250, which is cut
  // to 100.
  constexpr BarRow rows[] = {{0, 15, 100}, {60, 14, 50}, {60, 14, 1}, {0, 15, 0}, {5, 10, 250}};
  for (const BarRow& row : rows) {
    QImage canvas(200, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
      // The inner block ends the painter before the canvas pixels are read.
      QPainter painter(&canvas);
      common::DrawProgressBar(painter, row.x0, row.h, row.percentage);
    }
    const int length = static_cast<int>(std::min<uint32_t>(row.percentage, 100));
    // -1 means that no coloured column was found.
    int first = -1, last = -1;
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.pixelColor(x, 3) != QColor(Qt::white)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (length == 0) {
      EXPECT_EQ(first, -1) << "no bar at 0";
      // Without a bar there are no edges or fill for the checks below to find.
      continue;
    }
    EXPECT_EQ(first, row.x0) << row.percentage;
    // Both ends count, hence the + 1: a bar from x 60 to 109 is 50 long.
    EXPECT_EQ(last - first + 1, length) << row.percentage;
    // Rows 3 to h + 2; outlined with the pen (black), filled with RGB(0, 0, 127).
    EXPECT_EQ(canvas.pixelColor(row.x0, 2), QColor(Qt::white));
    // With h = 14 the last bar row is 16, and row 17 must be blank again.
    EXPECT_EQ(canvas.pixelColor(row.x0, row.h + 2), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(row.x0, row.h + 3), QColor(Qt::white));
    // The outline takes the first and last column, so a bar of one or two columns has no navy
    // inside.
    if (length > 2) {
      EXPECT_EQ(canvas.pixelColor(row.x0 + length / 2, 3 + row.h / 2), QColor(0, 0, 127));
    }
  }
}

TEST(ProgressDisplay, RepaintsFromTheCountersOnTimer3) {
  // The application must exist before the status bar, which is a widget.
  platform_test::TestApp();
  platform::StatusBar bar;
  bar.resize(300, bar.sizeHint().height());
  bar.SetParts({200, -1});
  platform::Timers timers;
  std::atomic<uint32_t> total{0}, done{0};
  const QRect part = bar.PartRect(0);
  // The display gets the addresses of the counters, so they are declared before it and outlive it.
  common::ProgressDisplay display(bar, 0, timers, 60, part.height(), &total, &done);

  // Joining only ends the worker. The effects on the status bar and the timer are checked after
  // this thread has run its pending events.
  std::thread([&] { display.Start(); }).join(); // from a worker, as a transfer does
  platform::ProcessPendingEvents();
  EXPECT_EQ(bar.Flags(0), platform::STATUS_OWNER_DRAWN);
  EXPECT_EQ(timers.Period(common::PROGRESS_TIMER_ID), common::PROGRESS_TIMER_MS);

  // Counts outline and fill columns on the bar's middle row, from its start at x 60 to the end of
  // the 200-pixel part.
  auto bar_length = [&] {
    const QImage image = bar.grab().toImage();
    int length = 0;
    for (int x = 60; x < 200; ++x)
      length += image.pixelColor(x, 3 + part.height() / 2) == QColor(0, 0, 127) ||
                image.pixelColor(x, 3 + part.height() / 2) == QColor(Qt::black);
    return length;
  };
  total = 8192;
  done = 2048;
  // Called directly, so the test need not wait for the timer. 2048 * 100 / 8192 gives 25.
  display.Tick();
  EXPECT_EQ(display.Percentage(), 25u);
  EXPECT_EQ(bar_length(), 25);
  // A zero counter keeps the last percentage, so the bar does not jump back to nothing.
  done = 0; // between blocks: the bar stays
  display.Tick();
  EXPECT_EQ(bar_length(), 25);
  done = 8192;
  display.Tick();
  EXPECT_EQ(bar_length(), 100);

  // Stopping from a worker likewise takes effect once this thread handles its events; the timer,
  // the owner drawing and the bar must then all be gone.
  std::thread([&] { display.Stop(); }).join();
  platform::ProcessPendingEvents();
  EXPECT_FALSE(timers.IsActive(common::PROGRESS_TIMER_ID));
  EXPECT_EQ(bar.Flags(0), platform::STATUS_NO_BORDERS);
  EXPECT_EQ(bar_length(), 0);
}

TEST(ChooseFileName, BuildsTheRequestAndFillsThePathOnlyWhenConfirmed) {
  platform::ScriptedInteractions ui;
  const common::FilterPair bmp{"BMP FILE(*.BMP)", "*.BMP"};
  std::string path = "shot.bmp";
  // No file name stands for Cancel.
  ui.QueueFile(std::nullopt);
  EXPECT_FALSE(common::ChooseFileName(ui, nullptr, "Save Picture", "", &bmp, path, "BMP",
                                      common::CHOOSE_ASK_OVERWRITE, true));
  EXPECT_EQ(path, "shot.bmp") << "cancel leaves the proposed name";
  ui.QueueFile("/home/u/shot.bmp");
  EXPECT_TRUE(common::ChooseFileName(ui, nullptr, "Save Picture", "", &bmp, path, "BMP",
                                     common::CHOOSE_ASK_OVERWRITE, true));
  EXPECT_EQ(path, "/home/u/shot.bmp");

  // Cancelled requests are recorded too, so entry 0 is the first save and entry 2 is the open
  // further down.
  const platform::FileRequest& save = ui.Shown()[0].request;
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.title, "Save Picture");
  // The caller's filter comes first and ALL FILES is added after it.
  ASSERT_EQ(save.filters.size(), 2u);
  EXPECT_EQ(save.filters[0].text, "BMP FILE(*.BMP)");
  EXPECT_EQ(save.filters[1].text, "ALL FILES(*.*)");
  EXPECT_EQ(save.filters[1].pattern, "*.*");
  EXPECT_EQ(save.proposed_name, "shot.bmp");
  EXPECT_EQ(save.default_extension, "BMP");
  EXPECT_TRUE(save.overwrite_prompt);
  EXPECT_FALSE(save.must_exist);

  // An open without a caller filter: only ALL FILES; flags 0x1001.
  ui.QueueFile("/data/card.bin");
  std::string open_path;
  // The last argument chooses between save (true) and open (false).
  EXPECT_TRUE(common::ChooseFileName(ui, nullptr, "Open", "", nullptr, open_path, "",
                                     common::CHOOSE_MUST_EXIST | common::CHOOSE_READ_ONLY, false));
  const platform::FileRequest& open = ui.Shown()[2].request;
  EXPECT_FALSE(open.save);
  ASSERT_EQ(open.filters.size(), 1u);
  EXPECT_EQ(open.filters[0].text, "ALL FILES(*.*)");
  EXPECT_TRUE(open.must_exist);
  EXPECT_TRUE(open.read_only);
  EXPECT_FALSE(open.overwrite_prompt);
}

} // namespace
