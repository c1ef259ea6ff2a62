#pragma once

// Dialog units: the measure that dialog layouts are given in, tied to the
// dialog's font so that a layout keeps its proportions in any font.
//
// One horizontal unit is a quarter of the font's average character width,
// where the average is taken over the 52 letters A-Z and a-z; one vertical
// unit is an eighth of the font's character height. Both are kept as real
// numbers and rounded only when a position is asked for, so the same unit
// always lands on the same pixel, and a rectangle's right and bottom edges
// are rounded the same way as its left and top: controls that share a
// column in units share it in pixels too.

#include <QFont>
#include <QRect>

namespace platform {

class DialogUnits {
public:
  // Measures `font` as it really resolves on this system.
  explicit DialogUnits(const QFont& font);

  // Pixels of a position or length in units.
  int X(int units) const;
  int Y(int units) const;
  // A rectangle given in units: left, top, width and height.
  QRect Rect(int x, int y, int width, int height) const;

  double AverageCharWidth() const { return m_char_width; }
  double CharHeight() const { return m_char_height; }

private:
  double m_char_width;
  double m_char_height;
};

} // namespace platform
