// The frame every command but status runs in: the link claimed, the
// command run, a failure reported.

#include "cardvault/core/card_session.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"

namespace cartctl {

int RunClaimed(Context& context, const std::function<base::Status(Context&)>& run) {
  auto claim = cardvault::LinkClaim::Try(context.link);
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
