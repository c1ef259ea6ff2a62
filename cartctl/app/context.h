#pragma once

// The state of one cartctl run: the parsed command line and the link
// record every command works on.

#include <optional>

#include "base/error.h"
#include "cartctl/core/invocation.h"
#include "link/comms.h"

namespace cartctl {

struct Context {
  Invocation invocation;
  comms::LinkRecord link;
  // The port settings file is damaged and the command line names no port:
  // why no command may go to the port the defaults stand for (status 1).
  std::optional<base::Error> port_unknown;
};

} // namespace cartctl
