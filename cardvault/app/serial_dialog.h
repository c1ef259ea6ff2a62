#pragma once

// The serial dialog (resource 103), "Change PK Serial ID": static "ID:",
// edit 1001 with the serial number in decimal, button 1 "OK" (default) and
// button 2 "Back ". It has no owner, so the main window keeps answering
// while it is open. Layout in dialog units of its 9-point font, 195 x 47.

#include <functional>
#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cardvault {

inline constexpr int SERIAL_DIALOG_ID = 103;
inline constexpr int SERIAL_EDIT_ID = 1001;

class SerialDialog final : public QDialog {
public:
  // `on_ok` gets the edit's text and says whether the dialog may close;
  // `on_closed` runs once when the dialog closes, whichever way.
  SerialDialog(std::function<bool(const std::string&)> on_ok, std::function<void()> on_closed);
  ~SerialDialog() override;

  QLineEdit* Edit() const { return m_edit; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* BackButton() const { return m_back; }

protected:
  void done(int result) override;

private:
  void Finish();

  std::function<bool(const std::string&)> m_on_ok;
  std::function<void()> m_on_closed;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_back = nullptr;
};

} // namespace cardvault
