#pragma once

// The cheatsmith dialog (dialog 101): input, output and icon paths with
// their ".." browse buttons, the comment, the block size with its up-down
// control (1 to 15), and the check boxes nonheader, discompile, readonly and
// autosize. It is filled from the settings when it opens; OK reads every
// field back and closes it with DIALOG_RESULT_RUN, Cancel or closing it
// gives DIALOG_RESULT_END. The browse buttons write the chosen path into the
// setting and show it in the field. "Import..." converts a cheat database
// (import_steps.h) and puts the code list's path in the input field, then
// shows what was converted and left out.
//
// It opens with the focus in the input path field. No button is the
// default: Enter presses the button that has the focus (as Space does) and
// does nothing in a field or on a check box, so only OK itself runs.

#include <QDialog>

#include "cheatsmith/app/settings.h"
#include "platform/interactions.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace cheatsmith {

class UpDownControl;

class CheatDialog final : public QDialog {
public:
  CheatDialog(Settings& settings, platform::Interactions& interactions, QWidget* parent = nullptr);

  // The control with a given identifier (dialog_ids.h), or null.
  QWidget* Control(int id) const;

  void reject() override;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Fill();
  void ReadFields();
  void Browse(int id);
  void Import();

  Settings& m_settings;
  platform::Interactions& m_interactions;
  QLineEdit* m_input = nullptr;
  QLineEdit* m_output = nullptr;
  QLineEdit* m_icon = nullptr;
  QLineEdit* m_comment = nullptr;
  QLineEdit* m_block_size = nullptr;
  UpDownControl* m_spin = nullptr;
  QCheckBox* m_nonheader = nullptr;
  QCheckBox* m_discompile = nullptr;
  QCheckBox* m_readonly = nullptr;
  QCheckBox* m_autosize = nullptr;
};

// GetDlgItemInt for an unsigned field: the number the text holds (blanks
// around it allowed), or 0 when it holds anything else or is too large.
uint32_t ReadUnsignedField(const QString& text);

} // namespace cheatsmith
