#pragma once

// The fixture of the window tests that talk to a cartridge: the process's
// one Qt application (offscreen in CI), a scratch folder of the test's own,
// the scripted interactions, and a cartridge built into the process on the
// built-in link that the window uses. A test's fixture derives from it with
// its window type and says in Open how its window is made; SetUp opens it on
// the default cartridge, TearDown closes it before the link goes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "link/tests/link_rig.h"
#include "link/tests/settings_folder.h"
#include "platform/scripted_interactions.h"
#include "platform/tests/test_app.h"

namespace window_test {

template <class Window> class CartridgeWindowTest : public ::testing::Test {
  // Before the window, which holds its link, so that it goes after it.
  std::unique_ptr<linktest::Rig> m_rig;

public:
  static void SetUpTestSuite() { platform_test::TestApp(); }

protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            (std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    Open({});
  }
  void TearDown() override {
    m_window.reset();
    m_rig.reset();
    std::filesystem::remove_all(m_dir);
  }

  // Makes m_window on a fresh cartridge made with `options` (see Attach).
  virtual void Open(const cartsim::ConsoleOptions& options) = 0;

  // Closes the window, then puts a fresh cartridge made with `options` on
  // the built-in link, which waits `timeout_ms` for each answer. Whether
  // the port opened.
  bool Attach(const cartsim::ConsoleOptions& options, uint32_t timeout_ms) {
    m_window.reset();
    m_rig.reset();
    m_rig = std::make_unique<linktest::Rig>(linktest::Way::BuiltIn, options, timeout_ms);
    return m_rig->ok;
  }
  comms::LinkRecord& Link() { return m_rig->link; }
  cartsim::Console& Console() { return *m_rig->console; }

  // Opens the window with `make` once for each settings file of
  // linktest::SETTINGS_FILE_ROWS: a damaged file is told at start in a
  // Yes/No box captioned `caption` that names the file, the line and the
  // reason (answered No: the built-in cartridge stays); a good or missing
  // file brings no box. The title is `title` every time.
  void ExpectStartUpSettingsCheck(const std::function<std::unique_ptr<Window>()>& make,
                                  const std::string& caption, const std::string& title) {
    for (const linktest::SettingsFileRow& row : linktest::SETTINGS_FILE_ROWS) {
      const linktest::SettingsFolder folder(row.text);
      m_window.reset();
      ASSERT_TRUE(comms::ReadRegComms(Link(), 0)) << row.name;
      m_ui.ClearShown();
      if (row.damage) m_ui.QueueAnswer(platform::Answer::No);
      m_window = make();
      if (row.damage) {
        ASSERT_EQ(m_ui.Shown().size(), 1u) << row.name;
        EXPECT_EQ(m_ui.Shown()[0].caption, caption) << row.name;
        EXPECT_EQ(m_ui.Shown()[0].buttons, platform::Buttons::YesNo) << row.name;
        EXPECT_NE(m_ui.Shown()[0].text.find(folder.Path() + row.damage), std::string::npos)
            << row.name << ": " << m_ui.Shown()[0].text;
      } else {
        EXPECT_TRUE(m_ui.Shown().empty()) << row.name;
      }
      EXPECT_EQ(m_window->windowTitle().toStdString(), title) << row.name;
    }
  }

  std::filesystem::path m_dir;
  platform::ScriptedInteractions m_ui;
  std::unique_ptr<Window> m_window;
};

} // namespace window_test
