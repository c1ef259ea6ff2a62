// The start-up check of the windowed programs: a damaged port settings file
// is told in a box naming the file, the line and the reason, with the
// choice of "Setting Port" or the built-in cartridge; a good or missing
// file is silent. And the port a window's title names.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "link/dialog/port_title.h"
#include "link/dialog/start_check.h"
#include "link/tests/settings_folder.h"
#include "platform/scripted_interactions.h"
#include "platform/tests/test_app.h"

namespace {

using linktest::SettingsFolder;
using platform::Answer;

class StartCheck : public ::testing::Test {
protected:
  void SetUp() override { platform_test::TestApp(); }
};

TEST_F(StartCheck, TellsADamagedFileAndNothingElse) {
  for (const linktest::SettingsFileRow& row : linktest::SETTINGS_FILE_ROWS) {
    SettingsFolder folder(row.text);
    comms::LinkRecord link;
    ASSERT_TRUE(comms::ReadRegComms(link, 0));
    platform::ScriptedInteractions ui;
    if (row.damage) ui.QueueAnswer(Answer::No);
    EXPECT_FALSE(comms::CheckPortSettingsAtStart(link, ui, nullptr, "tool")) << row.name;
    if (!row.damage) {
      EXPECT_TRUE(ui.Shown().empty()) << row.name;
      continue;
    }
    ASSERT_EQ(ui.Shown().size(), 1u) << row.name;
    const platform::ShownInteraction& box = ui.Shown()[0];
    EXPECT_EQ(box.caption, "tool") << row.name;
    EXPECT_EQ(box.buttons, platform::Buttons::YesNo) << row.name;
    EXPECT_NE(box.text.find(folder.Path() + row.damage), std::string::npos) << row.name << ": " << box.text;
    EXPECT_NE(box.text.find("Yes opens \"Setting Port\""), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("No goes on with the built-in simulated cartridge"), std::string::npos)
        << box.text;
    // No: the built-in cartridge that stands in for the file.
    EXPECT_EQ(comms::CurrentPortSettings(link).transport, comms::Transport::BuiltIn) << row.name;
  }
}

TEST_F(StartCheck, YesOpensSettingPortWhoseSettingsTheLinkThenUses) {
  SettingsFolder folder(std::string("transport=tcp\nhost=localhost\nbaud=9600\n"));
  comms::LinkRecord link;
  ASSERT_TRUE(comms::ReadRegComms(link, 0));
  EXPECT_EQ(comms::PortTitle("Tool", link), "Tool - built-in simulated cartridge");
  platform::ScriptedInteractions ui;
  ui.QueueAnswer(Answer::Yes);
  QString dialog_title;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog_title = dialog->windowTitle();
    dialog->findChild<QRadioButton*>("transport_tcp")->setChecked(true);
    dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(comms::CheckPortSettingsAtStart(link, ui, nullptr, "tool"));
  EXPECT_EQ(dialog_title, "Setting Port");
  EXPECT_EQ(comms::CurrentPortSettings(link).transport, comms::Transport::Tcp);
  EXPECT_FALSE(comms::SettingsDamage(link)) << "the file was saved over";
  EXPECT_FALSE(comms::LoadPortSettingsChecked().damage);
  EXPECT_EQ(comms::PortTitle("Tool", link), "Tool - tcp 127.0.0.1:7540");

  // The next start finds a good file: no box.
  comms::LinkRecord next;
  ASSERT_TRUE(comms::ReadRegComms(next, 0));
  platform::ScriptedInteractions quiet;
  EXPECT_FALSE(comms::CheckPortSettingsAtStart(next, quiet, nullptr, "tool"));
  EXPECT_TRUE(quiet.Shown().empty());
}

} // namespace
