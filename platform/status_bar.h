#pragma once

// A status bar of parts at the bottom of a window.
//
// Each part ends at a right edge in pixels (-1: at the bar's right end) and
// shows a text or is drawn by the owner: an owner-drawn part calls the draw
// handler with a painter on the bar (bar coordinates) and the part's
// rectangle. Parts are drawn sunken unless the text's flags say
// STATUS_NO_BORDERS.

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

namespace platform {

inline constexpr unsigned STATUS_NO_BORDERS = 0x100;
inline constexpr unsigned STATUS_OWNER_DRAWN = 0x1000;

class StatusBar : public QWidget {
public:
  using DrawHandler = std::function<void(QPainter& painter, int part, const QRect& part_rect)>;

  explicit StatusBar(QWidget* parent = nullptr);

  void SetParts(std::vector<int> right_edges);
  int PartCount() const { return static_cast<int>(m_parts.size()); }
  // STATUS_OWNER_DRAWN in `flags` makes the part owner-drawn (the text unused).
  void SetText(int part, const QString& text, unsigned flags = 0);
  QString Text(int part) const;
  unsigned Flags(int part) const;
  void SetDrawHandler(DrawHandler handler) { m_draw = std::move(handler); }
  // The part's rectangle in bar coordinates; empty for no such part. The
  // classic (exclusive) right and bottom coordinates are right() + 1 and
  // bottom() + 1.
  QRect PartRect(int part) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Part {
    int right = -1;
    QString text;
    unsigned flags = 0;
  };
  std::vector<Part> m_parts;
  DrawHandler m_draw;
};

} // namespace platform
