#pragma once

// The cartridge firmware's command dispatcher, one per connection: the
// commands every firmware answers, and the hand-over of codes 0x11 and up to
// the service chosen last.
//
//   0x01 select service: reads the service number (a SendByte), answers 0
//        when the service is installed and not unavailable (else 1), then
//        sends one reply byte: 0 = selected, 1 = refused.
//   0x02 leave service: nothing is exchanged.
//   0x0F version query: sends the firmware version as a word.
//   0x11 and up: the selected service's command; nothing when none is.
// Other codes exchange nothing.

#include <cstdint>

#include "cartsim/console.h"
#include "cartsim/firmware_port.h"
#include "link/commands.h"

namespace cartsim {

using comms::CMD_LEAVE_SERVICE;
using comms::CMD_SELECT_SERVICE;
using comms::CMD_VERSION;
using comms::FIRST_SERVICE_CODE;

class Firmware {
public:
  explicit Firmware(Console& console) : m_console(console) {}

  // Runs one command. The caller holds the console's mutex.
  void Run(uint8_t code, FirmwarePort& port);
  // The connection ends: leaves the selected service. Console locked.
  void Disconnect();

  uint8_t Selected() const { return m_selected; }

private:
  Console& m_console;
  uint8_t m_selected = 0; // 0: no service
};

} // namespace cartsim
