#pragma once

// Puts the command line's port options into the link record: --port,
// --timeout and --min-rate over the saved settings, and --card0/--card1 as the card
// images behind the built-in cartridge.
//
// A damaged settings file names no port. When --port or --card0/--card1
// name one, a line on standard error says the file is damaged (its path,
// the line and what is wrong there) and the command goes on; otherwise
// context.port_unknown says so, and no command may go to the defaults.

#include "base/error.h"
#include "cartctl/app/context.h"

namespace cartctl {

// BadValue for a port text that names no usable port; Io for a card image
// that cannot be used.
base::Status SetUpLink(Context& context);

} // namespace cartctl
