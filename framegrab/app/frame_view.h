#pragma once

// The picture of framegrab's window in a scroll area: zoomed 1x to 8x or to
// fit the viewport, nearest-neighbour so that pixels stay sharp, with
// scroll bars whenever the zoomed picture is larger than the viewport.
//
// Coordinates: "picture pixels" are the pixels of the image set with
// SetPicture (what the window decodes); the view knows nothing of the frame
// buffer. A left drag selects a rectangle of picture pixels; a left click
// with Shift reports the pixel under the mouse instead; Ctrl+wheel zooms
// about the mouse. The picture is drawn opaque (kept as RGB32, so that a
// repaint only copies and scales).

#include <functional>
#include <optional>

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

namespace framegrab {

class FrameView final : public QAbstractScrollArea {
public:
  static constexpr int ZOOM_FIT = 0;
  static constexpr int MIN_ZOOM = 1;
  static constexpr int MAX_ZOOM = 8;

  explicit FrameView(QWidget* parent = nullptr);

  // Swaps the whole picture in; a selection that no longer fits is
  // dropped.
  void SetPicture(QImage picture);
  const QImage& Picture() const { return m_picture; }

  // 1 to 8, or ZOOM_FIT; values outside are clamped.
  void SetZoom(int zoom);
  int Zoom() const { return m_zoom; }
  // Next whole step up or down from the present scale (fit included).
  void ZoomIn();
  void ZoomOut();
  // Screen pixels per picture pixel.
  double Scale() const;
  // The zoomed picture's size in screen pixels.
  QSize ZoomedSize() const;

  // The selection in picture pixels; empty when there is none.
  QRect Selection() const { return m_selection; }
  void SetSelection(const QRect& selection);

  // Scrolls so that `picture_rect` shows, centred when it was out of view.
  void EnsureVisible(const QRect& picture_rect);

  // The picture pixel under a viewport point, or nothing outside the picture.
  std::optional<QPoint> PicturePointAt(QPoint viewport_point) const;
  // The viewport point of a picture pixel's top left corner.
  QPoint ViewportPointOf(QPoint picture_point) const;

  // Called with the picture pixel under the mouse (nothing when it left
  // the picture), after a Shift+click, when the selection changed and
  // when the zoom changed.
  std::function<void(std::optional<QPoint>)> on_hover;
  std::function<void(QPoint)> on_shift_click;
  std::function<void(QRect)> on_selection;
  std::function<void()> on_zoom;
  // A file dropped on the view (a local path).
  std::function<void(const QString&)> on_drop;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void UpdateScrollBars();
  // Changes the zoom keeping the picture point under `anchor` (a viewport
  // point) where it is.
  void ZoomAbout(int zoom, QPoint anchor);
  QPoint Origin() const; // viewport point of the picture's top left corner

  QImage m_picture;
  int m_zoom = 1;
  QRect m_selection;
  std::optional<QPoint> m_drag_start; // picture pixel where a drag began
};

} // namespace framegrab
