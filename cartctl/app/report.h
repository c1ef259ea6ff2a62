#pragma once

// How a command ends: the message on standard error and the exit status.

#include "base/error.h"
#include "cartctl/app/context.h"

namespace cartctl {

// Prints "cartctl: MESSAGE" (a link failure with its reason from the link
// record, a bad command line with the usage) and returns the exit status.
// Control bytes in the message show as "\xNN".
int Fail(const Context& context, const base::Error& error);

} // namespace cartctl
