#pragma once

// Timers addressed by a numeric identifier, as a window keeps them.
//
// Setting an identifier that is already running restarts it with the new
// period and handler; killing one that does not run does nothing. Ticks
// run on the UI thread. Set and Kill may be called from any thread: from a
// worker the change is posted to the UI thread and happens there, in order.

#include <functional>
#include <map>
#include <memory>

#include <QObject>

class QObject;
class QTimer;

namespace platform {

class Timers {
public:
  Timers();
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  void Set(unsigned id, unsigned period_ms, std::function<void()> on_tick);
  void Kill(unsigned id);
  // UI thread only.
  bool IsActive(unsigned id) const;
  unsigned Period(unsigned id) const; // 0 when not running

private:
  void SetHere(unsigned id, unsigned period_ms, std::function<void()> on_tick);
  void KillHere(unsigned id);

  std::unique_ptr<QObject> m_context; // drops posted changes once we are gone
  struct Slot {
    std::unique_ptr<QTimer> timer;
    QMetaObject::Connection connection;
  };
  std::map<unsigned, Slot> m_timers;
};

} // namespace platform
