// The frame every command but status runs in: its output file checked
// against the card files, the link claimed, the command run, a failure
// reported.

#include <array>
#include <string>

#include "cardvault/core/card_session.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/output_check.h"
#include "link/link_claim.h"

namespace cartctl {

int RunClaimed(Context& context, const std::function<base::Status(Context&)>& run) {
  // Only the built-in cartridge keeps its cards in files on this machine.
  const comms::PortSettings settings = comms::CurrentPortSettings(context.link);
  const std::array<std::string, 2> card_files =
      settings.transport == comms::Transport::BuiltIn ? settings.card_paths : std::array<std::string, 2>{};
  if (const base::Status free = CheckOutputIsNoCardFile(context.invocation, card_files); !free)
    return Fail(context, free.Failure());
  auto claim = comms::LinkClaim::Try(context.link);
  if (!claim) return Fail(context, base::Error(base::ErrorCode::Link, "the link is busy"));
  const base::Status status = run(context);
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

int RunOnCardService(Context& context, base::Status (*run)(Context&, cardvault::CardSession&)) {
  return RunClaimed(context, [run](Context& claimed) {
    cardvault::CardSession session(claimed.link);
    const base::Status status = run(claimed, session);
    session.LeaveService();
    return status;
  });
}

} // namespace cartctl
