/*
 * Carries out one command code at a time for a connection. A successful select stores the service
 * number, codes from FIRST_SERVICE_CODE up then go to that service, and leaving or disconnecting
 * clears it.
 */
#include "cartsim/firmware.h"

namespace cartsim {

void Firmware::Run(uint8_t code, FirmwarePort& port) {
  switch (code) {
  case CMD_SELECT_SERVICE: {
    uint8_t number = 0;
    if (!port.ReadByte(number)) return;
    const ServiceState state = m_console.StateOf(number);
    port.SetAnswer(state == ServiceState::Unavailable ? 1 : 0);
    // Returns before m_selected changes, so a failed select keeps the earlier service selected.
    if (state != ServiceState::Available) {
      port.WriteByte(1);
      return;
    }
    Service* service = m_console.Find(number);
    // Selecting the current service again skips its Leave but still calls Select.
    if (m_selected != 0 && m_selected != number) {
      if (Service* old = m_console.Find(m_selected)) old->Leave();
    }
    m_selected = number;
    service->Select();
    port.WriteByte(0);
    return;
  }
  case CMD_LEAVE_SERVICE:
    Disconnect();
    return;
  case CMD_VERSION:
    port.WriteWord(m_console.version);
    return;
  default:
    if (code < FIRST_SERVICE_CODE || m_selected == 0) return;
    // A service made unavailable after its selection no longer answers.
    if (m_console.StateOf(m_selected) != ServiceState::Available) return;
    if (Service* service = m_console.Find(m_selected)) service->Run(code, port);
    return;
  }
}

void Firmware::Disconnect() {
  if (m_selected == 0) return;
  if (Service* service = m_console.Find(m_selected)) service->Leave();
  m_selected = 0;
}

} // namespace cartsim
