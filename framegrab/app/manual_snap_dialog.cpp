#include "framegrab/app/manual_snap_dialog.h"

#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "framegrab/app/window_ids.h"
#include "framegrab/core/messages.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"
#include "platform/interactions.h"

namespace framegrab {

// The layout is given in dialog units, tied to the dialog's font.
ManualSnapDialog::ManualSnapDialog(SnapRequest& request, platform::Interactions& ui,
                                   std::function<void()> start_snap)
    : QDialog(nullptr,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_request(request), m_ui(ui), m_start_snap(std::move(start_snap)) {
  setObjectName(QString::number(MANUAL_DIALOG_ID));
  setWindowTitle("Manual Snap");
  setFont(platform::JapaneseFont(false, 9));
  const QFontMetrics metrics(font());
  const platform::DialogUnits units(font());
  const auto du = [&units](int x, int y, int w, int h) { return units.Rect(x, y, w, h); };
  setFixedSize(du(0, 0, 195, 53).size());

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName(QString::number(ID_OK));
  ok->setGeometry(du(138, 0, 50, 14));
  ok->setDefault(true);
  auto* back = new QPushButton("Back ", this);
  back->setObjectName(QString::number(ID_BACK));
  back->setGeometry(du(138, 31, 50, 14));
  connect(ok, &QPushButton::clicked, this, [this] { PressOk(); });
  connect(back, &QPushButton::clicked, this, [this] { PressBack(); });
  auto* fill = new QPushButton("From View", this);
  fill->setObjectName(QString::number(ID_FILL_AREA));
  fill->setGeometry(du(138, 16, 50, 13));
  fill->setAutoDefault(false);
  connect(fill, &QPushButton::clicked, this, [this] { PressFillArea(); });

  struct EditPlace {
    unsigned id;
    const char* label;
    QRect edit;
    QRect text;
  };
  const EditPlace places[4] = {
      {ID_EDIT_X, "X", du(23, 8, 20, 14), du(14, 12, 8, 8)},
      {ID_EDIT_Y, "Y", du(65, 8, 20, 14), du(57, 12, 8, 8)},
      {ID_EDIT_W, "W", du(23, 32, 20, 14), du(13, 35, 8, 8)},
      {ID_EDIT_H, "H", du(65, 32, 20, 14), du(57, 35, 8, 8)},
  };
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(places[i].label, this);
    label->setGeometry(places[i].text);
    m_edits[i] = new QLineEdit(this);
    m_edits[i]->setObjectName(QString::number(places[i].id));
    // Wide enough for four digits whatever the font.
    QRect edit = places[i].edit;
    edit.setWidth(std::max(edit.width(), metrics.horizontalAdvance("0000") + 10));
    m_edits[i]->setGeometry(edit);
  }
  m_box24 = new QCheckBox("24bit", this);
  m_box24->setObjectName(QString::number(ID_BOX_24BIT));
  QRect box = du(93, 36, 30, 10);
  box.setSize(box.size().expandedTo(m_box24->sizeHint()));
  m_box24->setGeometry(box);
}

QLineEdit* ManualSnapDialog::Edit(ManualField field) const { return m_edits[static_cast<int>(field)]; }

void ManualSnapDialog::Open() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  Edit(ManualField::X)->setText(QString::number(m_request.x));
  Edit(ManualField::Y)->setText(QString::number(m_request.y));
  Edit(ManualField::Width)->setText(QString::number(m_request.width));
  Edit(ManualField::Height)->setText(QString::number(m_request.height));
  m_box24->setChecked(m_request.depth == DEPTH_24);

  QRect place(QPoint(0, 0), size());
  place.moveCenter(QCursor::pos());
  if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
    const QRect area = screen->availableGeometry();
    place.moveLeft(
        std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
  }
  move(place.topLeft());
  show();
  raise();
  activateWindow();
  Edit(ManualField::X)->setFocus();
}

void ManualSnapDialog::PressOk() {
  ManualSnapInput typed;
  typed.x = ReadEditNumber(Edit(ManualField::X)->text().toStdString());
  typed.y = ReadEditNumber(Edit(ManualField::Y)->text().toStdString());
  typed.width = ReadEditNumber(Edit(ManualField::Width)->text().toStdString());
  typed.height = ReadEditNumber(Edit(ManualField::Height)->text().toStdString());
  typed.depth24 = m_box24->isChecked();
  ManualField invalid = ManualField::X;
  if (!ApplyManualSnap(typed, m_request, &invalid)) {
    m_ui.MessageBox(nullptr, std::string(messages::CAPTION), std::string(messages::INVALID_VALUE),
                    platform::Buttons::Ok);
    // The dialog stays open with the texts as typed; the value to mend is
    // selected.
    Edit(invalid)->setFocus();
    Edit(invalid)->selectAll();
    return;
  }
  if (m_start_snap) m_start_snap();
  done(0);
}

void ManualSnapDialog::PressBack() { done(0); }

void ManualSnapDialog::PressFillArea() {
  if (!m_area_source) return;
  const std::optional<SnapRequest> area = m_area_source();
  if (!area) return;
  Edit(ManualField::X)->setText(QString::number(area->x));
  Edit(ManualField::Y)->setText(QString::number(area->y));
  Edit(ManualField::Width)->setText(QString::number(area->width));
  Edit(ManualField::Height)->setText(QString::number(area->height));
  m_box24->setChecked(area->depth == DEPTH_24);
}

} // namespace framegrab
