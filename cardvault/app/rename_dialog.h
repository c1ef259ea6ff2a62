#pragma once

// The rename dialog: "Name:" and an edit holding the save's name, OK
// (default) and Cancel. It has no owner, so the main window keeps
// answering while it is open (the serial dialog's way).

#include <functional>
#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cardvault {

class RenameDialog final : public QDialog {
public:
  // `on_ok` gets the edit's text and says whether the dialog may close.
  RenameDialog(const std::string& name, std::function<bool(const std::string&)> on_ok);

  QLineEdit* Edit() const { return m_edit; }
  QPushButton* OkButton() const { return m_ok; }

private:
  std::function<bool(const std::string&)> m_on_ok;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_ok = nullptr;
};

} // namespace cardvault
