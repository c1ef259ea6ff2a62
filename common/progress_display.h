#pragma once

// The transfer progress bar in a status bar part.
//
// While a link transfer runs on a worker, a status bar part is owner drawn
// and a timer on the main window (identifier 3, every 300 ms) reads the
// link record's progress counters and repaints the bar: a rectangle from
// (x0, 3) to (x0 + percentage, h + 3), filled with RGB(0, 0, 127) and
// outlined with the painter's pen, so at most 100 pixels long.
//
// Start() and Stop() may be called from the worker; everything that
// touches the status bar happens on the UI thread.

#include <atomic>
#include <cstdint>
#include <functional>

class QPainter;

namespace platform {
class StatusBar;
class Timers;
} // namespace platform

namespace common {

inline constexpr unsigned PROGRESS_TIMER_ID = 3;
inline constexpr unsigned PROGRESS_TIMER_MS = 300;

// Draws the bar for `percentage` (0 to 100; more is drawn as 100).
void DrawProgressBar(QPainter& painter, int x0, int h, uint32_t percentage);

// done * 100 / total as a 64-bit division when both are nonzero;
// otherwise `previous`.
uint32_t ProgressPercentage(uint32_t total, uint32_t done, uint32_t previous);

class ProgressDisplay {
public:
  // Reads one of the link record's counters; called on the UI thread while
  // a worker may advance it.
  using CounterReader = std::function<uint32_t()>;

  // `status_bar`, `part` and `timers` (the main window's) must outlive the
  // display. The display installs itself as the status bar's draw handler.
  ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0, int h,
                  CounterReader total, CounterReader done);
  // For counters kept as atomics or plain words in the link record.
  ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0, int h,
                  const std::atomic<uint32_t>* total, const std::atomic<uint32_t>* done);
  ProgressDisplay(platform::StatusBar& status_bar, int part, platform::Timers& timers, int x0, int h,
                  const volatile uint32_t* total, const volatile uint32_t* done);
  // Kills the timer and removes the draw handler. The display must live as
  // long as work it posted may still run (the window's lifetime).
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Percentage 0, the part owner drawn, the timer started.
  void Start();
  // Timer killed, the part back to an empty text without borders, repainted.
  void Stop();
  // One timer tick (UI thread): new percentage, bar repainted.
  void Tick();

  uint32_t Percentage() const { return m_percentage.load(); }

private:
  void Install();

  platform::StatusBar& m_status_bar;
  int m_part;
  platform::Timers& m_timers;
  int m_x0;
  int m_h;
  CounterReader m_total;
  CounterReader m_done;
  std::atomic<uint32_t> m_percentage{0};
};

} // namespace common
