// pocket rom | clock | serial, on the card manager's PocketStation core.

#include <cstdio>
#include <string>

#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"

namespace cartctl {
namespace {

using cardvault::CardSession;

base::Status Run(Context& context, CardSession& session) {
  const Invocation& inv = context.invocation;
  const uint8_t slot = inv.slot;
  // The listing selects the card service and tells whether the slot holds
  // a PocketStation.
  const cardvault::Listing listing = session.List(slot, false);
  if (!listing.status) return listing.status;
  if (!session.PocketStationPresent())
    return base::Error(base::ErrorCode::Refused,
                       "slot " + std::to_string(slot) + ": expected a PocketStation, found a plain card");

  const std::string command = inv.command->name;
  if (command == "pocket rom") {
    const base::Status dumped = cardvault::DumpKernelRom(session, slot, inv.operands[0]);
    if (dumped) std::printf("kernel ROM: 16384 bytes written to %s\n", inv.operands[0].c_str());
    return dumped;
  }
  if (command == "pocket clock") {
    const base::Status set = cardvault::SetPocketClock(session, slot, cardvault::SystemLocalTime());
    if (set) std::printf("clock: set to the local time\n");
    return set;
  }
  // pocket serial [NUMBER]
  if (!inv.operands.empty()) {
    const auto number = cardvault::ParseSerialNumber(inv.operands[0]);
    if (!number) return base::Error(base::ErrorCode::BadValue, number.Failure().Message());
    if (const base::Status rewritten = cardvault::RewriteSerialNumber(session, slot, *number); !rewritten)
      return rewritten;
  }
  const auto serial = cardvault::QuerySerialNumber(session, slot);
  if (!serial) return serial.Failure();
  std::printf("serial: %u\n", *serial);
  return {};
}

} // namespace

int RunPocketCommand(Context& context) {
  auto claim = cardvault::LinkClaim::Try(context.link);
  if (!claim) return Fail(context, base::Error(base::ErrorCode::Link, "the link is busy"));
  CardSession session(context.link);
  const base::Status status = Run(context, session);
  session.LeaveService();
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

} // namespace cartctl
