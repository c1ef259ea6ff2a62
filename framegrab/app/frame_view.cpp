/*
 * Shows an image in a scrollable viewport and turns mouse, wheel and drop events into zooming, a
 * selection and callbacks to the owner. The position on screen is not stored: Scale works it out
 * from the zoom and Origin from the scroll bars, and painting, hit testing and the selection frame
 * go through these two, so they agree on where a pixel lies. A change of picture, zoom or viewport
 * size runs UpdateScrollBars, which must come before a scroll value is set, because the bars clamp
 * to their range. Zoom changes end in ZoomAbout and selection changes in SetSelection.
 */
#include "framegrab/app/frame_view.h"

#include <algorithm>
#include <cmath>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>

namespace framegrab {

FrameView::FrameView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Without tracking, move events come only while a button is held, and on_hover would stay silent
  // in between.
  viewport()->setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

// The image is stored before the selection is tested, since SetSelection clips against the stored
// picture. A selection that still lies wholly inside the new picture is kept.
void FrameView::SetPicture(QImage picture) {
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
    picture = picture.convertToFormat(QImage::Format_RGB32);
  m_picture = std::move(picture);
  if (!m_selection.isEmpty() && !m_picture.rect().contains(m_selection)) SetSelection(QRect());
  UpdateScrollBars();
  viewport()->update();
}

// Fitting takes the smaller of the two ratios, so the whole picture shows: 1024x512 in a viewport
// of 800x600 gives min(0.78, 1.17) = 0.78. The floor of 0.01 keeps the divisions by the scale
// elsewhere valid when the viewport has shrunk to nothing.
double FrameView::Scale() const {
  if (m_zoom != ZOOM_FIT) return m_zoom;
  if (m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0) return 1.0;
  const QSize room = viewport()->size();
  return std::max(0.01, std::min(static_cast<double>(room.width()) / m_picture.width(),
                                 static_cast<double>(room.height()) / m_picture.height()));
}

QSize FrameView::ZoomedSize() const {
  const double scale = Scale();
  return QSize(static_cast<int>(std::lround(m_picture.width() * scale)),
               static_cast<int>(std::lround(m_picture.height() * scale)));
}

void FrameView::SetZoom(int zoom) { ZoomAbout(zoom, viewport()->rect().center()); }

// The small term absorbs rounding, so that a scale a hair under 2 still counts as 2 and steps to
// 3. From a fitted scale of 0.78 the step goes to 1.
void FrameView::ZoomIn() {
  ZoomAbout(std::min(MAX_ZOOM, static_cast<int>(std::floor(Scale() + 1e-6)) + 1),
            viewport()->rect().center());
}

// Mirror of ZoomIn: 2.5 fitted goes to 2, and 2 goes to 1, where it stops.
void FrameView::ZoomOut() {
  ZoomAbout(std::max(MIN_ZOOM, static_cast<int>(std::ceil(Scale() - 1e-6)) - 1), viewport()->rect().center());
}

// The picture point under the anchor is taken with the old scale and origin, so both must be read
// before m_zoom changes. With no scrolling, an anchor at x = 100 going from 1x to 2x stays on
// picture pixel 100, and the bar moves to 100 * 2 - 100 = 100.
void FrameView::ZoomAbout(int zoom, QPoint anchor) {
  if (zoom != ZOOM_FIT) zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  const double old_scale = Scale();
  const QPoint origin = Origin();
  const double picture_x = (anchor.x() - origin.x()) / old_scale;
  const double picture_y = (anchor.y() - origin.y()) / old_scale;
  const bool changed = zoom != m_zoom;
  m_zoom = zoom;
  // The new range has to be in place first, or the values set below would be clamped to the old
  // one. Near an edge the clamping wins and the point under the anchor shifts.
  UpdateScrollBars();
  const double scale = Scale();
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(picture_x * scale - anchor.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(picture_y * scale - anchor.y())));
  viewport()->update();
  if (changed && on_zoom) on_zoom();
}

// Sets ranges and steps from the room left once the bars are counted. With 640x480 of room, a
// zoomed picture of 640x960 and bars 16 thick, the vertical bar cuts the width to 624, so the
// horizontal one is needed too and the height drops to 464. The ranges are then 16 and 496.
void FrameView::UpdateScrollBars() {
  const QSize zoomed = ZoomedSize();
  const QSize room = maximumViewportSize();
  // Scroll bars take room of their own: with one shown the other may be needed too.
  QSize view = room;
  const int bar_w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const bool need_h = m_zoom != ZOOM_FIT && zoomed.width() > view.width();
  const bool need_v = m_zoom != ZOOM_FIT && zoomed.height() > view.height();
  if (need_h) view.rheight() -= bar_w;
  if (need_v) view.rwidth() -= bar_w;
  if (!need_h && need_v && zoomed.width() > view.width()) view.rheight() -= bar_w;
  if (!need_v && need_h && zoomed.height() > view.height()) view.rwidth() -= bar_w;
  // Fitted, the picture never needs them (the scale follows the viewport).
  const bool fit = m_zoom == ZOOM_FIT;
  horizontalScrollBar()->setRange(0, fit ? 0 : std::max(0, zoomed.width() - view.width()));
  verticalScrollBar()->setRange(0, fit ? 0 : std::max(0, zoomed.height() - view.height()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
  // One step is eight picture pixels at a whole zoom, 24 screen pixels at 3x. A fitted scale below
  // 1 truncates to 0, hence the minimum of 1.
  horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(Scale()) * 8));
  verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(Scale()) * 8));
}

QPoint FrameView::Origin() const {
  // A picture smaller than the viewport sits at the top left, as at 1x.
  return QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

std::optional<QPoint> FrameView::PicturePointAt(QPoint viewport_point) const {
  if (m_picture.isNull()) return std::nullopt;
  const double scale = Scale();
  const QPoint origin = Origin();
  const double x = (viewport_point.x() - origin.x()) / scale;
  const double y = (viewport_point.y() - origin.y()) / scale;
  // Tested before the cast, which rounds towards zero: -0.5 would otherwise become pixel 0 and
  // count as inside.
  if (x < 0 || y < 0) return std::nullopt;
  const QPoint point(static_cast<int>(x), static_cast<int>(y));
  if (!m_picture.rect().contains(point)) return std::nullopt;
  return point;
}

QPoint FrameView::ViewportPointOf(QPoint picture_point) const {
  const double scale = Scale();
  return Origin() + QPoint(static_cast<int>(std::lround(picture_point.x() * scale)),
                           static_cast<int>(std::lround(picture_point.y() * scale)));
}

// The corner passed on is one past the last pixel, so the full zoomed width of that pixel counts:
// at 4x, pixel 2 spans 8 to 11. A rectangle larger than the viewport is never contained in it and
// is therefore centred. Both offsets are computed before either bar moves.
void FrameView::EnsureVisible(const QRect& picture_rect) {
  const QPoint from = ViewportPointOf(picture_rect.topLeft());
  const QPoint to = ViewportPointOf(picture_rect.bottomRight() + QPoint(1, 1));
  if (viewport()->rect().contains(QRect(from, to - QPoint(1, 1)))) return;
  const QPoint centre = (from + to) / 2 - viewport()->rect().center();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + centre.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() + centre.y());
}

// Clips to the picture, so the stored selection never reaches outside it. The early return means
// on_selection runs for real changes only, and the handler already finds the new value stored.
void FrameView::SetSelection(const QRect& selection) {
  const QRect fitted = selection.normalized() & m_picture.rect();
  if (fitted == m_selection) return;
  m_selection = fitted;
  viewport()->update();
  if (on_selection) on_selection(m_selection);
}

void FrameView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect dirty = event->rect();
  painter.fillRect(dirty, palette().color(QPalette::Window));
  if (m_picture.isNull()) return;
  const double scale = Scale();
  const QPoint origin = Origin();
  // Only the picture pixels that reach the dirty rectangle are drawn.
  const int left = std::max(0, static_cast<int>(std::floor((dirty.left() - origin.x()) / scale)));
  // The near edges round down and the far edges round up, so partly covered pixels are drawn
  // whole. At 3x without scrolling, dirty columns 10 to 19 need picture columns 3 to 6, as
  // floor(10 / 3) = 3 and ceil(20 / 3) = 7 is exclusive.
  const int top = std::max(0, static_cast<int>(std::floor((dirty.top() - origin.y()) / scale)));
  const int right =
      std::min(m_picture.width(), static_cast<int>(std::ceil((dirty.right() + 1 - origin.x()) / scale)));
  const int bottom =
      std::min(m_picture.height(), static_cast<int>(std::ceil((dirty.bottom() + 1 - origin.y()) / scale)));
  if (left < right && top < bottom) {
    const QRect source(left, top, right - left, bottom - top);
    // The target comes from the widened source, not from the dirty rectangle, so its edges fall on
    // pixel boundaries and a partial repaint lines up with what is already there.
    const QPoint from = ViewportPointOf(source.topLeft());
    const QPoint to = ViewportPointOf(source.bottomRight() + QPoint(1, 1));
    const QRect target(from, to - QPoint(1, 1));
    painter.drawImage(target, m_picture, source);
  }
  // Solid black first, white dashes over it: the black shows in the gaps, so the frame stands out
  // on light and dark pixels alike.
  if (!m_selection.isEmpty()) {
    const QPoint from = ViewportPointOf(m_selection.topLeft());
    const QPoint to = ViewportPointOf(m_selection.bottomRight() + QPoint(1, 1));
    const QRect frame(from, to - QPoint(1, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(frame);
  }
}

// Ranges and page steps depend on the viewport size.
void FrameView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Painting reads the bars through Origin, so a moved bar needs no more than a repaint.
void FrameView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

// A press on the picture drops the old selection and begins a drag; one beside the picture leaves
// the selection alone. Shift+click returns before m_drag_start is set, so it can't turn into a
// drag.
void FrameView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const auto point = PicturePointAt(event->position().toPoint());
  if (!point) return;
  if (event->modifiers() & Qt::ShiftModifier) {
    if (on_shift_click) on_shift_click(*point);
    return;
  }
  m_drag_start = point;
  SetSelection(QRect());
}

void FrameView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (on_hover) on_hover(PicturePointAt(at));
  if (!m_drag_start || !(event->buttons() & Qt::LeftButton)) return;
  const double scale = Scale();
  const QPoint origin = Origin();
  // Clamped, so that a drag beyond the picture selects up to its edge: at 2x in a picture 320
  // wide, x = 700 gives 350 and is held at 319.
  const QPoint end(
      std::clamp(static_cast<int>(std::floor((at.x() - origin.x()) / scale)), 0, m_picture.width() - 1),
      std::clamp(static_cast<int>(std::floor((at.y() - origin.y()) / scale)), 0, m_picture.height() - 1));
  SetSelection(QRect(*m_drag_start, end).normalized());
}

void FrameView::mouseReleaseEvent(QMouseEvent* event) {
  // A Shift+click set no drag start, so its release keeps the existing selection.
  if (event->button() == Qt::LeftButton && m_drag_start) {
    // A click without a drag leaves no selection.
    if (m_selection.width() <= 1 && m_selection.height() <= 1) SetSelection(QRect());
    m_drag_start.reset();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// No move event follows once the mouse is outside, so the owner is told here that no pixel is
// hovered.
void FrameView::leaveEvent(QEvent* event) {
  if (on_hover) on_hover(std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

void FrameView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Just the sign counts: one event is one zoom step, however far the wheel turned. Purely
  // sideways scrolling has 0 here and does nothing.
  const int steps = event->angleDelta().y();
  if (steps == 0) return;
  const double scale = Scale();
  const int zoom = steps > 0 ? std::min(MAX_ZOOM, static_cast<int>(std::floor(scale + 1e-6)) + 1)
                             : std::max(MIN_ZOOM, static_cast<int>(std::ceil(scale - 1e-6)) - 1);
  ZoomAbout(zoom, event->position().toPoint());
  event->accept();
}

// Qt delivers the drop only if the entering drag was accepted.
void FrameView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Only the first URL is looked at, and it must be a local file; further ones are ignored.
void FrameView::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  if (on_drop) on_drop(urls.front().toLocalFile());
}

} // namespace framegrab
