#pragma once

// The Frame Buffer from Emulator dialog (1320): the address of an
// emulator's web API and the refresh interval in seconds (0: refresh only
// with F5). Modal; OK gives the values back.

#include <optional>

#include <QDialog>

#include "framegrab/app/viewer_settings.h"

class QLineEdit;
class QSpinBox;

namespace framegrab {

class EmulatorDialog final : public QDialog {
public:
  EmulatorDialog(QWidget* owner, const ViewerSettings& start);
  ViewerSettings Settings() const;
  QLineEdit* Url() const { return m_url; }
  QSpinBox* Interval() const { return m_interval; }

  // Shows the dialog; the settings chosen, or nothing on Cancel.
  static std::optional<ViewerSettings> Ask(QWidget* owner, const ViewerSettings& start);

private:
  QLineEdit* m_url = nullptr;
  QSpinBox* m_interval = nullptr;
};

} // namespace framegrab
