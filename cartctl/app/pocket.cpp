#include "cartctl/app/pocket.h"

#include <cstdio>

#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"

namespace cartctl {
namespace {

int Failed(const std::string& what) {
  std::fprintf(stderr, "cartctl: %s\n", what.c_str());
  return 1;
}

} // namespace

bool IsPocketCommand(const std::string& command) {
  return command == "pocket-serial" || command == "pocket-clock" || command == "pocket-rom";
}

int RunPocketCommand(comms::LinkRecord& link, const std::string& command, uint8_t slot,
                     const std::vector<std::string>& args) {
  const bool fits = command == "pocket-rom"      ? args.size() == 1
                    : command == "pocket-serial" ? args.size() <= 1
                                                 : args.empty();
  if (!fits) {
    Failed("bad arguments for " + command);
    return 2;
  }
  comms::SetCommsPort(link);
  cardvault::CardSession session(link);
  auto claim = cardvault::LinkClaim::Try(link);
  // The listing selects the card service and tells whether the slot holds
  // a PocketStation.
  const cardvault::Listing listing = session.List(slot, false);
  if (!listing.status) return Failed(listing.status.Failure().Message());
  if (!session.PocketStationPresent())
    return Failed("slot " + std::to_string(slot) + ": expected a PocketStation, found a plain card");

  base::Status status;
  if (command == "pocket-rom") {
    status = cardvault::DumpKernelRom(session, slot, args[0]);
    if (status) std::printf("kernel ROM: 16384 bytes written to %s\n", args[0].c_str());
  } else if (command == "pocket-clock") {
    status = cardvault::SetPocketClock(session, slot, cardvault::SystemLocalTime());
    if (status) std::printf("clock: set to the local time\n");
  } else {
    if (!args.empty()) {
      const auto number = cardvault::ParseSerialNumber(args[0]);
      if (!number) return Failed(number.Failure().Message());
      status = cardvault::RewriteSerialNumber(session, slot, *number);
    }
    if (status) {
      const auto serial = cardvault::QuerySerialNumber(session, slot);
      if (serial)
        std::printf("serial: %u\n", *serial);
      else
        status = serial.Failure();
    }
  }
  session.LeaveService();
  if (!status) return Failed(status.Failure().Message());
  return 0;
}

} // namespace cartctl
