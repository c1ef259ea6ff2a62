/*
 * Lets a test act as the user of the real dialog. A test calls EnsureApplication first, queues
 * scripts on a DialogHost and hands the host to the front end; the scripts use the helpers here to
 * find controls by id and send them input. Message boxes and the dialog's own prompts go through
 * one ScriptedInteractions, and warnings are collected for the test to read.
 */
#pragma once

// Support for the offscreen window tests: the Qt application, and a front
// end host that shows the real dialog without a nested event loop. Each
// time the dialog opens, the next queued script drives it (types, clicks)
// and must close it.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cheatsmith/core/messages.h"
#include "cheatsmith/app/cheat_dialog.h"
#include "cheatsmith/app/dialog_ids.h"
#include "cheatsmith/app/front_end.h"
#include "platform/scripted_interactions.h"

namespace cheatsmith::test {

// QApplication keeps references to argc and argv for its whole life, so they are static. The
// instance is never deleted, and later calls find it and do nothing.
inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "cheatsmith_window_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// Null when the id names a control of another type, so callers check before use.
inline QLineEdit* Edit(const CheatDialog& dialog, int id) {
  return qobject_cast<QLineEdit*>(dialog.Control(id));
}
inline QCheckBox* Check(const CheatDialog& dialog, int id) {
  return qobject_cast<QCheckBox*>(dialog.Control(id));
}
// A failed ASSERT returns from this helper only; the calling script goes on.
inline void Click(const CheatDialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}
inline void Type(const CheatDialog& dialog, int id, const QString& text) {
  QLineEdit* edit = Edit(dialog, id);
  ASSERT_NE(edit, nullptr) << id;
  // Clears the old content first, so the text replaces it and is not added to it.
  edit->selectAll();
  edit->del();
  // Key events exist only for Latin-1; other text is inserted as typed.
  bool latin1 = true;
  // The bound is 0x80, so one character beyond ASCII sends the whole text through insert().
  for (QChar c : text) latin1 = latin1 && c.unicode() < 0x80;
  if (latin1) {
    QTest::keyClicks(edit, text);
  } else {
    edit->insert(text);
  }
}

class DialogHost final : public FrontEndHost {
public:
  using Script = std::function<void(CheatDialog&)>;

  void Queue(Script script) { m_scripts.push_back(std::move(script)); }
  platform::ScriptedInteractions& Ui() { return m_ui; }
  int DialogsShown() const { return m_shown; }

  // Stands in for a modal dialog: show() returns at once, the script runs to its end, and the
  // dialog's result is then read. Any result other than DIALOG_RESULT_RUN counts as the end.
  DialogOutcome ShowDialog(Settings& settings) override {
    ++m_shown;
    if (m_scripts.empty()) {
      ADD_FAILURE() << "the dialog opened with no script for it";
      // Ending here keeps a front end that reopens its dialog from looping without a script.
      return DialogOutcome::kEnd;
    }
    // Taken off the queue before it runs, so a script may itself queue the next one.
    Script script = std::move(m_scripts.front());
    m_scripts.pop_front();
    CheatDialog dialog(settings, m_ui);
    dialog.show();
    script(dialog);
    EXPECT_FALSE(dialog.isVisible()) << "the script left the dialog open";
    return dialog.result() == DIALOG_RESULT_RUN ? DialogOutcome::kRun : DialogOutcome::kEnd;
  }

  platform::Answer ShowMessage(const std::string& text, platform::Buttons buttons) override {
    return m_ui.MessageBox(nullptr, std::string(CAPTION_TEXT), text, buttons);
  }
  void ShowWarning(const std::string& text) override { m_warnings.push_back(text); }
  const std::vector<std::string>& Warnings() const { return m_warnings; }

  // Reports scripts that were never used. The host must be destroyed within its test for the
  // failure to count there.
  ~DialogHost() override {
    EXPECT_TRUE(m_scripts.empty()) << m_scripts.size() << " dialog script(s) never ran";
  }

private:
  platform::ScriptedInteractions m_ui;
  std::deque<Script> m_scripts;
  std::vector<std::string> m_warnings;
  int m_shown = 0;
};

} // namespace cheatsmith::test
