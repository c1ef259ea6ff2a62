/*
 * Steps a number by button or key and writes it into a text field. Arrow clicks and the buddy's Up
 * and Down keys, caught by an event filter, all end in Step, which takes its start from the
 * buddy's text and hands the sum to SetPosition to be clamped, stored and shown. Typing alone does
 * not change the stored position; the next step picks it up.
 */
#include "cheatsmith/app/up_down_control.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "base/integer_text.h"

namespace cheatsmith {

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
  m_up = new QToolButton(this);
  m_down = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {m_up, m_down}) {
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
  }
  connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
  setFocusPolicy(Qt::NoFocus);
}

void UpDownControl::SetBuddy(QLineEdit* buddy) {
  if (m_buddy) m_buddy->removeEventFilter(this);
  m_buddy = buddy;
  if (m_buddy) m_buddy->installEventFilter(this);
}

// The limits may come in either order. The buddy's text is not rewritten here, even when the
// position has to move.
void UpDownControl::SetRange(int lowest, int highest) {
  m_lowest = std::min(lowest, highest);
  m_highest = std::max(lowest, highest);
  m_position = std::clamp(m_position, m_lowest, m_highest);
}

void UpDownControl::SetPosition(int position) {
  m_position = std::clamp(position, m_lowest, m_highest);
  if (m_buddy) m_buddy->setText(QString::number(m_position));
}

void UpDownControl::Step(int delta) {
  int from = m_position;
  if (m_buddy) {
    // A number as people type it: blanks around it and a sign are fine.
    const std::string text = m_buddy->text().trimmed().toStdString();
    std::string_view digits = text;
    // "+5" goes on as "5", but "+-5" keeps its '+', so it is not turned into -5.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    const base::Result<int> typed = base::ParseInteger<int>(digits);
    // Clamping before the step keeps a huge typed number from overflowing in `from + delta`. With
    // a range of 1 to 15, "99" steps up to 15 and down to 14.
    if (typed) from = std::clamp(*typed, m_lowest, m_highest);
  }
  SetPosition(from + delta);
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_buddy && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void UpDownControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With an odd height the lower button gets the spare pixel: 21 splits into 10 and 11.
  const int half = height() / 2;
  m_up->setGeometry(0, 0, width(), half);
  m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace cheatsmith
