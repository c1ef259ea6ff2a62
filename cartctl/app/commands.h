#pragma once

// The command groups; each returns the exit status.

#include "base/error.h"
#include "cardvault/core/card_session.h"
#include "cartctl/app/context.h"

namespace cartctl {

int RunStatus(Context& context);
int RunCardCommand(Context& context);
int RunSoundCommand(Context& context);
int RunFrameCommand(Context& context);
int RunPocketCommand(Context& context);

// Runs `run` on a card session with the link claimed, leaves the card
// service after it and reports a failure: the frame of every command that
// works through the card manager (card and pocket).
int RunOnCardService(Context& context, base::Status (*run)(Context&, cardvault::CardSession&));

} // namespace cartctl
