#pragma once

// cartctl's exit statuses, and which one a failure ends with.

#include "base/error.h"

namespace cartctl {

enum ExitStatus : int {
  EXIT_DONE = 0,
  EXIT_LINK_FAILED = 1, // the link failed (no answer, dropped, not open)
  EXIT_BAD_COMMAND = 2, // bad command line; the usage follows
  EXIT_REFUSED = 3,     // the cartridge or the card said no
  EXIT_LOCAL_FILE = 4,  // a local file could not be read, written or used
};

// Link: 1. Refused, Unsupported and Changed (a status word, a refused
// service, a firmware too old, a card too full or a name taken, a card that
// changed since it was listed): 3. BadValue: 2 (a value from the command
// line). Every other code is about a local file: 4.
int ExitStatusOf(const base::Error& error);

} // namespace cartctl
