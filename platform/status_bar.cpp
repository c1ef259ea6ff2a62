/*
 * Keeps a row of parts, each with a right edge, a text and flags, and paints them from left to
 * right. SetParts and SetText change the stored parts and ask for a repaint; paintEvent later
 * reads them back and takes each rectangle from PartRect, which works it out from the current
 * width, so resizing needs no stored layout.
 */
#include "platform/status_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace platform {
namespace {

constexpr int BAR_HEIGHT = 22;
constexpr int PART_GAP = 2; // pixels between parts
constexpr int BORDER_TOP = 2;

} // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), m_parts(1) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(BAR_HEIGHT);
}

// Texts and flags carry over by index, and parts past the old count start empty. An empty list
// still leaves one part reaching the right end, so the bar is never without parts.
void StatusBar::SetParts(std::vector<int> right_edges) {
  std::vector<Part> parts(right_edges.empty() ? 1 : right_edges.size());
  for (size_t i = 0; i < right_edges.size(); ++i) {
    parts[i].right = right_edges[i];
    if (i < m_parts.size()) {
      parts[i].text = m_parts[i].text;
      parts[i].flags = m_parts[i].flags;
    }
  }
  m_parts = std::move(parts);
  update();
}

void StatusBar::SetText(int part, const QString& text, unsigned flags) {
  if (part < 0 || part >= PartCount()) return;
  m_parts[part].text = (flags & STATUS_OWNER_DRAWN) ? QString() : text;
  m_parts[part].flags = flags;
  update(PartRect(part).adjusted(-1, -1, 1, 1));
}

QString StatusBar::Text(int part) const {
  return part >= 0 && part < PartCount() ? m_parts[part].text : QString();
}

unsigned StatusBar::Flags(int part) const {
  return part >= 0 && part < PartCount() ? m_parts[part].flags : 0;
}

QRect StatusBar::PartRect(int part) const {
  if (part < 0 || part >= PartCount()) return {};
  int left = 0;
  for (int i = 0; i < part; ++i) {
    const int right = m_parts[i].right;
    // Overwritten on each turn, so only the part just before counts. With edges {100, -1} and a
    // width of 300, part 1 starts at 102 and its last pixel is 299.
    left = (right < 0 ? width() : right) + PART_GAP;
  }
  int right = m_parts[part].right < 0 ? width() : m_parts[part].right;
  right = std::min(right, width());
  // A part squeezed out by a narrow window, or placed after one that ends at -1, gets no rectangle
  // and paintEvent skips it.
  if (right <= left) return {};
  return QRect(QPoint(left, BORDER_TOP), QPoint(right - 1, height() - 1));
}

QSize StatusBar::sizeHint() const { return {200, BAR_HEIGHT}; }

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < PartCount(); ++i) {
    const QRect rect = PartRect(i);
    if (rect.isEmpty()) continue;
    const Part& part = m_parts[i];
    if (!(part.flags & STATUS_NO_BORDERS)) {
      QStyleOptionFrame frame;
      frame.initFrom(this);
      frame.rect = rect;
      frame.lineWidth = 1;
      frame.state |= QStyle::State_Sunken;
      style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    }
    if (part.flags & STATUS_OWNER_DRAWN) {
      if (m_draw) {
        // Keeps a pen, font or clip set by the handler from reaching the parts painted after it.
        painter.save();
        m_draw(painter, i, rect);
        painter.restore();
      }
    } else if (!part.text.isEmpty()) {
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       part.text);
    }
  }
}

} // namespace platform
