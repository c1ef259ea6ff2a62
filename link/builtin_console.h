#pragma once

// The built-in cartridge: the console the built-in transport serves, made
// from the port settings (its card files), and a hook for tests and tools
// to let one link record serve a console made by the caller (with chosen
// content and faults) instead.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "link/comms.h"
#include "link/port_settings.h"

namespace cartsim {
class Console;
}

namespace comms {

// Takes effect at the next SetCommsPort or SendMarvexComm.
COMMS_API void AttachConsole(LinkRecord& link, std::shared_ptr<cartsim::Console> console);

// The built-in cartridge the settings describe: the card files of its slots
// (read now, written back after each change; a missing file is a fresh
// card), the in-memory demo card in a slot without one, and the
// PocketStation in slot 1 unless a card file is there. An error names the
// card file that cannot be used and why.
// `reader_problem` hears what a card reader named as a slot's card did
// wrong (the device, the frame and why).
COMMS_API base::Result<std::shared_ptr<cartsim::Console>> MakeBuiltInConsole(
    const PortSettings& settings, std::function<void(const std::string&)> reader_problem = {});

// Why `path` cannot be a slot's card file, or nothing when it can: a file
// that is there must read as a card in one of the containers; a name with
// no file yet is a fresh card, made at the first change; a serial device
// must answer as a USB card reader.
COMMS_API std::optional<std::string> CardFileProblem(const std::string& path);

// The USB serial devices present (/dev/ttyACM*, /dev/ttyUSB*), where card
// readers show up, and what answers on one: "card reader, firmware 0.7",
// or why nothing known does, naming the device. Asking takes up to three
// seconds for a device that stays silent.
COMMS_API std::vector<std::string> SerialDevices();
COMMS_API std::string DescribeSerialDevice(const std::string& path);

} // namespace comms
