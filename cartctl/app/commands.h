#pragma once

// The command groups; each returns the exit status.

#include "cartctl/app/context.h"

namespace cartctl {

int RunStatus(Context& context);
int RunCardCommand(Context& context);
int RunSoundCommand(Context& context);
int RunFrameCommand(Context& context);
int RunPocketCommand(Context& context);

} // namespace cartctl
