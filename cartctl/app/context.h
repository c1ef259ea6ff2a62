#pragma once

// The state of one cartctl run: the parsed command line and the link
// record every command works on.

#include "cartctl/core/invocation.h"
#include "link/comms.h"

namespace cartctl {

struct Context {
  Invocation invocation;
  comms::LinkRecord link;
};

} // namespace cartctl
