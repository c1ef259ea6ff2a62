/*
 * Builds a small form from the given settings and turns its fields back into settings. Ask runs it
 * modally and reads the fields only after OK, so Cancel changes nothing. Widgets carry their
 * numeric identifiers as object names, which lets them be looked up by number.
 */
#include "framegrab/app/emulator_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "framegrab/app/emulator_fetch.h"
#include "framegrab/app/window_ids.h"

namespace framegrab {

EmulatorDialog::EmulatorDialog(QWidget* owner, const ViewerSettings& start) : QDialog(owner) {
  setObjectName(QString::number(EMULATOR_DIALOG_ID));
  setWindowTitle("Frame Buffer from Emulator");
  auto* form = new QFormLayout(this);
  auto* note = new QLabel(
      QString("The emulator's web API serves the frame buffer at %1.").arg(EMULATOR_FRAME_PATH), this);
  note->setWordWrap(true);
  form->addRow(note);
  m_url = new QLineEdit(QString::fromStdString(start.emulator_url), this);
  m_url->setObjectName(QString::number(ID_EMULATOR_URL));
  m_url->setMinimumWidth(fontMetrics().horizontalAdvance("http://127.0.0.1:8080/xxxxxxxxxx"));
  form->addRow("Address:", m_url);
  m_interval = new QSpinBox(this);
  m_interval->setObjectName(QString::number(ID_EMULATOR_INTERVAL));
  // Set before the value, because a spin box clamps to its current range, and the default one ends
  // at 99.
  m_interval->setRange(0, static_cast<int>(MAX_REFRESH_SECONDS));
  m_interval->setSuffix(" s");
  // Qt shows this text in place of the minimum, so 0 reads as "off".
  m_interval->setSpecialValueText("off");
  m_interval->setValue(static_cast<int>(start.refresh_seconds));
  form->addRow("Refresh every:", m_interval);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

ViewerSettings EmulatorDialog::Settings() const {
  ViewerSettings settings;
  settings.emulator_url = m_url->text().trimmed().toStdString();
  // An address left empty or holding only spaces falls back to the default. Nothing else about it
  // is checked here.
  if (settings.emulator_url.empty()) settings.emulator_url = DEFAULT_EMULATOR_URL;
  settings.refresh_seconds = static_cast<uint32_t>(m_interval->value());
  return settings;
}

std::optional<ViewerSettings> EmulatorDialog::Ask(QWidget* owner, const ViewerSettings& start) {
  EmulatorDialog dialog(owner, start);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Settings();
}

} // namespace framegrab
