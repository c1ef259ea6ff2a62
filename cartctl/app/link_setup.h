#pragma once

// Puts the command line's port options into the link record: --port,
// --timeout and --min-rate over the saved settings, and --card0/--card1 as the card
// images behind the built-in cartridge.

#include "base/error.h"
#include "cartctl/app/context.h"

namespace cartctl {

// BadValue for a port text that names no usable port; Io for a card image
// that cannot be used.
base::Status SetUpLink(Context& context);

// Why the last link call failed, for people.
const char* LinkFailureText(const comms::LinkRecord& link);

} // namespace cartctl
