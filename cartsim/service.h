#pragma once

// A firmware service: the set of commands (codes 0x11 and up) that the PC
// reaches after choosing the service with command 0x01.

#include <cstdint>

#include "cartsim/firmware_port.h"
#include "link/commands.h"

namespace cartsim {

// Service numbers of command 0x01.
using comms::SERVICE_CARD;
using comms::SERVICE_FRAME;
using comms::SERVICE_SOUND;

class Console;

class Service {
public:
  virtual ~Service() = default;

  // Runs one command of this service (code 0x11 and up). Called on the
  // connection's thread with the console's mutex held, so a service needs no
  // lock of its own for state that only commands touch. The routine returns
  // at once when a port call reports false.
  virtual void Run(uint8_t code, FirmwarePort& port) = 0;

  // The PC chose this service (0x01) or left it (0x02). Console locked.
  virtual void Select() {}
  virtual void Leave() {}
};

} // namespace cartsim
