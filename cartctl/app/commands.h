#pragma once

// The command groups; each returns the exit status.

#include <functional>

#include "base/error.h"
#include "cardvault/core/card_session.h"
#include "cartctl/app/context.h"

namespace cartctl {

int RunStatus(Context& context);
int RunCardCommand(Context& context);
int RunSoundCommand(Context& context);
int RunFrameCommand(Context& context);
// frame view and frame info: files and URLs, no link.
int RunFrameFileCommand(Context& context);
int RunPocketCommand(Context& context);

// The frame of every command but status: refuses an output file that is a
// card file behind the built-in cartridge, claims the link, runs `run` and
// reports its failure; returns the exit status.
int RunClaimed(Context& context, const std::function<base::Status(Context&)>& run);

// RunClaimed with a card session, leaving the card service after `run`:
// the frame of every command that works through the card manager (card and
// pocket).
int RunOnCardService(Context& context, base::Status (*run)(Context&, cardvault::CardSession&));

} // namespace cartctl
