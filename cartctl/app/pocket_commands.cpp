// pocket rom | clock | screen | serial, on the card manager's PocketStation core.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"
#include "cartctl/app/commands.h"
#include "cartctl/core/screen_text.h"

namespace cartctl {
namespace {

using cardvault::CardSession;

// Set by Ctrl+C while `pocket screen --watch` redraws. A signal handler can
// reach nothing but a file-level flag of this type.
volatile std::sig_atomic_t s_interrupted = 0;

void OnInterrupt(int) { s_interrupted = 1; }

// The display, once or (watching) redrawn in place every 100 ms until Ctrl+C.
base::Status ShowScreen(Context& context, uint8_t slot, bool watch) {
  auto picture = cardvault::ReadDisplay(context.link, slot);
  if (!picture) return picture.Failure();
  std::fputs(ScreenText(*picture).c_str(), stdout);
  std::fflush(stdout);
  if (!watch) return {};
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(SIGINT, &action, &previous);
  base::Status status;
  while (!s_interrupted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (s_interrupted) break;
    picture = cardvault::ReadDisplay(context.link, slot);
    if (!picture) {
      status = picture.Failure();
      break;
    }
    // Back to the first line of the picture, then over it.
    std::printf("\x1b[%uA%s", SCREEN_TEXT_LINES, ScreenText(*picture).c_str());
    std::fflush(stdout);
  }
  sigaction(SIGINT, &previous, nullptr);
  return status;
}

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
  if (command == "pocket screen") return ShowScreen(context, slot, inv.Has("--watch"));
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

int RunPocketCommand(Context& context) { return RunOnCardService(context, Run); }

} // namespace cartctl
