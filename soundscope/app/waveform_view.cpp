/*
 * Draws one sample's waveform with its loop part and play position. SetSample and SetPosition only
 * store state and call update(), and paintEvent then redraws everything from that state. ColumnOf
 * places both the loop edge and the position line, so the two stay on one horizontal scale.
 */
#include "soundscope/app/waveform_view.h"

#include <algorithm>

#include <QPainter>

namespace soundscope {
namespace {

const QColor BACKGROUND(255, 255, 255);
const QColor LOOP_SHADE(255, 236, 180);
const QColor LOOP_EDGE(200, 120, 0);
const QColor WAVE(0, 0, 127);
const QColor MIDDLE(190, 190, 190);
const QColor POSITION(200, 0, 0);

} // namespace

// Qt does not erase the background under this attribute, so paintEvent must fill the whole
// rectangle itself.
WaveformView::WaveformView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void WaveformView::SetSample(std::vector<int16_t> values, std::optional<size_t> loop_start) {
  m_values = std::move(values);
  // A loop start at or past the end is dropped, so LoopRegion never returns an empty or reversed
  // range.
  m_loop_start = loop_start && *loop_start < m_values.size() ? loop_start : std::nullopt;
  m_position.reset();
  update();
}

void WaveformView::SetPosition(std::optional<size_t> value) {
  if (value == m_position) return;
  m_position = value;
  update();
}

std::optional<std::pair<size_t, size_t>> WaveformView::LoopRegion() const {
  if (!m_loop_start) return std::nullopt;
  return std::make_pair(*m_loop_start, m_values.size());
}

// Scales in floating point: with 1000 values in 500 pixels, value 250 falls in column 125. A value
// equal to the count gives width(), one past the last column.
int WaveformView::ColumnOf(size_t value) const {
  if (m_values.empty()) return 0;
  return static_cast<int>(static_cast<double>(value) * width() / static_cast<double>(m_values.size()));
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BACKGROUND);
  const int w = width();
  const int h = height();
  const int middle = h / 2;
  if (const auto loop = LoopRegion()) {
    const int x0 = ColumnOf(loop->first);
    painter.fillRect(QRect(x0, 0, w - x0, h), LOOP_SHADE);
    painter.setPen(LOOP_EDGE);
    painter.drawLine(x0, 0, x0, h - 1);
    painter.drawText(QRect(x0 + 3, 1, w - x0 - 3, 14), Qt::AlignLeft | Qt::AlignTop, "loop");
  }
  painter.setPen(MIDDLE);
  painter.drawLine(0, middle, w - 1, middle);
  if (!m_values.empty() && w > 0) {
    painter.setPen(WAVE);
    const double per_column = static_cast<double>(m_values.size()) / w;
    // At a height of 130 the middle is 65 and full scale is 64 rows, so -32768 lands on row 129,
    // the last one.
    const double scale = (h / 2 - 1) / 32768.0;
    for (int x = 0; x < w; ++x) {
      const size_t first = static_cast<size_t>(x * per_column);
      // Each column takes at least one value, since minmax_element's results are dereferenced. Ten
      // values over 100 columns give column 5 the range [0, 1).
      const size_t end =
          std::max(first + 1, std::min(m_values.size(), static_cast<size_t>((x + 1) * per_column)));
      if (first >= m_values.size()) break;
      const auto [low, high] = std::minmax_element(m_values.begin() + static_cast<long>(first),
                                                   m_values.begin() + static_cast<long>(end));
      painter.drawLine(x, middle - static_cast<int>(*high * scale), x,
                       middle - static_cast<int>(*low * scale));
    }
  }
  if (m_position) {
    painter.setPen(POSITION);
    const int x = ColumnOf(*m_position);
    painter.drawLine(x, 0, x, h - 1);
  }
  painter.setPen(MIDDLE);
  painter.drawRect(0, 0, w - 1, h - 1);
}

} // namespace soundscope
