/*
 * Shows a transfer's progress as a bar in one status bar part. A timer calls Tick, which reads the
 * two counters through their readers, stores a percentage and repaints; the draw handler then
 * paints the stored percentage. Start and Stop run that timer and switch the part between owner
 * drawn and plain, passing their status bar work to the UI thread.
 */
#include "common/progress_display.h"

#include <algorithm>

#include <QPainter>

#include "platform/application.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

namespace common {

void DrawProgressBar(QPainter& painter, int x0, int h, uint32_t percentage) {
  const int length = static_cast<int>(std::min<uint32_t>(percentage, 100));
  if (length <= 0 || h <= 0) return;
  // The rectangle (x0, 3)-(x0 + length, h + 3) with exclusive right and
  // bottom: `length` pixels wide, outlined with the painter's pen.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(QColor(0, 0, 127));
  if (painter.pen().style() == Qt::NoPen) {
    painter.fillRect(QRect(x0, 3, length, h), QColor(0, 0, 127));
  } else {
    QPen pen = painter.pen();
    pen.setWidth(1);
    painter.setPen(pen);
    // A one-pixel outline reaches one pixel past the QRect's size, hence the minus one: length 40
    // at x0 60 covers pixels 60 to 99.
    painter.drawRect(QRect(x0, 3, length - 1, h - 1));
  }
  painter.restore();
}

uint32_t ProgressPercentage(uint32_t total, uint32_t done, uint32_t previous) {
  if (total == 0 || done == 0) return previous;
  // Widened first, since done * 100 no longer fits 32 bits once done exceeds 42,949,672. The
  // quotient rounds down: 1024 of 8192 gives 12.
  return static_cast<uint32_t>(uint64_t{done} * 100 / total);
}

ProgressDisplay::ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0,
                                 int h, CounterReader total, CounterReader done)
    : m_status_bar(status_bar), m_part(part), m_timers(timers), m_x0(x0), m_h(h), m_total(std::move(total)),
      m_done(std::move(done)) {
  Install();
}

// The readers keep the raw pointers, so both counters must outlive the display.
ProgressDisplay::ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0,
                                 int h, const std::atomic<uint32_t>* total, const std::atomic<uint32_t>* done)
    : ProgressDisplay(
          status_bar, part, timers, x0, h, [total] { return total->load(std::memory_order_relaxed); },
          [done] { return done->load(std::memory_order_relaxed); }) {}

ProgressDisplay::ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0,
                                 int h, const volatile uint32_t* total, const volatile uint32_t* done)
    : ProgressDisplay(
          status_bar, part, timers, x0, h, [total] { return uint32_t{*total}; },
          [done] { return uint32_t{*done}; }) {}

void ProgressDisplay::Install() {
  m_status_bar.SetDrawHandler([this](QPainter& painter, int part, const QRect&) {
    if (part == m_part) DrawProgressBar(painter, m_x0, m_h, m_percentage.load());
  });
}

namespace {

// Runs `task` now on the UI thread, or posts it there from a worker.
void OnUiThread(QObject* context, std::function<void()> task) {
  if (platform::IsUiThread()) {
    task();
  } else {
    platform::PostToUi(context, std::move(task));
  }
}

} // namespace

ProgressDisplay::~ProgressDisplay() {
  // The timer callback and the draw handler both hold this, so both go before the members do.
  m_timers.Kill(PROGRESS_TIMER_ID);
  m_status_bar.SetDrawHandler(nullptr);
}

void ProgressDisplay::Start() {
  // Zeroed before the part becomes owner drawn, so an earlier run's bar is not painted again.
  m_percentage = 0;
  OnUiThread(&m_status_bar, [this] { m_status_bar.SetText(m_part, QString(), platform::STATUS_OWNER_DRAWN); });
  m_timers.Set(PROGRESS_TIMER_ID, PROGRESS_TIMER_MS, [this] { Tick(); });
}

void ProgressDisplay::Stop() {
  m_timers.Kill(PROGRESS_TIMER_ID);
  OnUiThread(&m_status_bar, [this] {
    m_status_bar.SetText(m_part, QString(), platform::STATUS_NO_BORDERS);
    m_status_bar.repaint();
  });
}

void ProgressDisplay::Tick() {
  // An empty reader counts as 0, which keeps the previous percentage.
  m_percentage = ProgressPercentage(m_total ? m_total() : 0, m_done ? m_done() : 0, m_percentage.load());
  m_status_bar.repaint();
}

} // namespace common
