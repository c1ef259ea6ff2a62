/*
 * Measures a font once, then turns dialog units into whole pixels, rounding only at the end.
 */
#include "platform/dialog_units.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace platform {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // A font that measures nothing still gives a usable, if tiny, layout.
  m_char_width = std::max(1.0, metrics.horizontalAdvance(letters) / letters.size());
  m_char_height = std::max(1.0, metrics.height());
}

// With an average width of 7.0, 3 units are 5.25 pixels, which gives 5.
int DialogUnits::X(int units) const { return static_cast<int>(std::lround(units * m_char_width / 4)); }

int DialogUnits::Y(int units) const { return static_cast<int>(std::lround(units * m_char_height / 8)); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  const int left = X(x);
  const int top = Y(y);
  // The size is the distance between rounded edges. At an average width of 6, x 1 and width 1 give
  // edges 2 and 3, so 1 pixel, where X(1) alone would give 2.
  return {left, top, X(x + width) - left, Y(y + height) - top};
}

} // namespace platform
