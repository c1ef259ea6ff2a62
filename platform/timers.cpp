#include "platform/timers.h"

#include <algorithm>

#include <QObject>
#include <QTimer>

#include "platform/application.h"

namespace platform {

Timers::Timers() : m_context(std::make_unique<QObject>()) {}

Timers::~Timers() = default;

void Timers::Set(unsigned id, unsigned period_ms, std::function<void()> on_tick) {
  if (IsUiThread()) {
    SetHere(id, period_ms, std::move(on_tick));
    return;
  }
  PostToUi(m_context.get(), [this, id, period_ms, on_tick = std::move(on_tick)]() mutable {
    SetHere(id, period_ms, std::move(on_tick));
  });
}

void Timers::Kill(unsigned id) {
  if (IsUiThread()) {
    KillHere(id);
    return;
  }
  PostToUi(m_context.get(), [this, id] { KillHere(id); });
}

bool Timers::IsActive(unsigned id) const {
  auto it = m_timers.find(id);
  return it != m_timers.end() && it->second.timer->isActive();
}

unsigned Timers::Period(unsigned id) const {
  auto it = m_timers.find(id);
  return IsActive(id) ? static_cast<unsigned>(it->second.timer->interval()) : 0;
}

// A timer is never deleted while the object lives: a tick handler may set
// or kill its own timer, so only its connection is replaced.
void Timers::SetHere(unsigned id, unsigned period_ms, std::function<void()> on_tick) {
  auto& slot = m_timers[id];
  if (!slot.timer) slot.timer = std::make_unique<QTimer>();
  slot.timer->stop();
  QObject::disconnect(slot.connection);
  // A period of 0 would spin the loop; the shortest tick is 1 ms.
  slot.timer->setInterval(static_cast<int>(std::clamp(period_ms, 1u, 0x7FFFFFFFu)));
  slot.connection = QObject::connect(slot.timer.get(), &QTimer::timeout, [on_tick = std::move(on_tick)] {
    if (on_tick) on_tick();
  });
  slot.timer->start();
}

void Timers::KillHere(unsigned id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return;
  it->second.timer->stop();
  QObject::disconnect(it->second.connection);
}

} // namespace platform
