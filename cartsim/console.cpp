/*
 * Keeps services and their states in two tables indexed by service number. Install overwrites the
 * stored state, so a state set by hand must come after it to last.
 */
#include "cartsim/console.h"

namespace cartsim {

void Console::Install(uint8_t number, std::unique_ptr<Service> service) {
  m_services[number] = std::move(service);
  m_states[number] = m_services[number] ? ServiceState::Available : ServiceState::Unavailable;
}

Service* Console::Find(uint8_t number) const { return m_services[number].get(); }

void Console::SetServiceState(uint8_t number, ServiceState state) { m_states[number] = state; }

ServiceState Console::StateOf(uint8_t number) const {
  return m_services[number] ? m_states[number] : ServiceState::Unavailable;
}

} // namespace cartsim
