#include "cardvault/app/rename_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "base/card_geometry.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/messages.h"

namespace cardvault {

RenameDialog::RenameDialog(const std::string& name, std::function<bool(const std::string&)> on_ok)
    : QDialog(nullptr), m_on_ok(std::move(on_ok)) {
  setObjectName(QString::number(RENAME_DIALOG_ID));
  setWindowTitle(QString::fromUtf8(messages::RENAME_TITLE.data(), static_cast<int>(messages::RENAME_TITLE.size())));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout(this);
  m_edit = new QLineEdit(QString::fromLatin1(name.data(), static_cast<int>(name.size())), this);
  m_edit->setObjectName(QString::number(RENAME_EDIT_ID));
  m_edit->setMaxLength(static_cast<int>(base::CARD_SAVE_NAME_LENGTH));
  m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QString(22, 'W')));
  m_edit->selectAll();
  form->addRow("Name:", m_edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setDefault(true);
  form->addRow(buttons);
  connect(m_ok, &QPushButton::clicked, this, [this] {
    if (m_on_ok(m_edit->text().toStdString())) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace cardvault
