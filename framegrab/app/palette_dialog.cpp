#include "framegrab/app/palette_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "framegrab/app/window_ids.h"
#include "framegrab/core/frame_buffer.h"

namespace framegrab {

PaletteDialog::PaletteDialog(QWidget* owner, PalettePosition start) : QDialog(owner) {
  setObjectName(QString::number(PALETTE_DIALOG_ID));
  setWindowTitle("Palette");
  auto* form = new QFormLayout(this);
  m_x = new QSpinBox(this);
  m_x->setObjectName(QString::number(ID_PALETTE_X));
  m_x->setRange(0, FRAME_BUFFER_WORDS_ACROSS - 16);
  m_x->setValue(static_cast<int>(start.x));
  m_y = new QSpinBox(this);
  m_y->setObjectName(QString::number(ID_PALETTE_Y));
  m_y->setRange(0, FRAME_BUFFER_LINES - 1);
  m_y->setValue(static_cast<int>(start.y));
  form->addRow("Palette X (words):", m_x);
  form->addRow("Palette Y (line):", m_y);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

PalettePosition PaletteDialog::Position() const {
  return PalettePosition{static_cast<uint32_t>(m_x->value()), static_cast<uint32_t>(m_y->value())};
}

std::optional<PalettePosition> PaletteDialog::Ask(QWidget* owner, PalettePosition start) {
  PaletteDialog dialog(owner, start);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Position();
}

} // namespace framegrab
