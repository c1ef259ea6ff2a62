/*
 * Builds a fixed-size window with one edit and two buttons, and reports through two callbacks. OK
 * hands the edit's text to m_on_ok and closes when that returns true; Back rejects. Both ways of
 * closing pass through done(), which calls Finish(), as the destructor does.
 */
#include "cardvault/app/serial_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/fonts.h"

namespace cardvault {
namespace {

constexpr int DIALOG_FONT_POINTS = 9;

} // namespace

SerialDialog::SerialDialog(std::function<bool(const std::string&)> on_ok, std::function<void()> on_closed)
    : QDialog(nullptr), m_on_ok(std::move(on_ok)), m_on_closed(std::move(on_closed)) {
  setObjectName(QString::number(SERIAL_DIALOG_ID));
  setWindowTitle("Change PK Serial ID");
  setFont(platform::JapaneseFont(false, DIALOG_FONT_POINTS));
  const platform::DialogUnits du(font());
  setFixedSize(du.X(195), du.Y(47));

  auto* label = new QLabel("ID:", this);
  label->setGeometry(du.Rect(7, 10, 14, 8));
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QString::number(SERIAL_EDIT_ID));
  m_edit->setGeometry(du.Rect(24, 8, 100, 13));
  m_ok = new QPushButton("OK", this);
  m_ok->setObjectName("1");
  m_ok->setGeometry(du.Rect(138, 6, 50, 14));
  m_ok->setDefault(true);
  m_back = new QPushButton("Back ", this);
  m_back->setObjectName("2");
  m_back->setGeometry(du.Rect(138, 26, 50, 14));

  connect(m_ok, &QPushButton::clicked, this, [this] {
    if (m_on_ok(m_edit->text().toStdString())) accept();
  });
  connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
}

SerialDialog::~SerialDialog() { Finish(); }

void SerialDialog::done(int result) {
  QDialog::done(result);
  Finish();
}

void SerialDialog::Finish() {
  // The member is emptied before the callback runs, so a second Finish(), from the destructor
  // after done() or from within the callback itself, finds nothing to call.
  if (m_on_closed) std::exchange(m_on_closed, nullptr)();
}

} // namespace cardvault
