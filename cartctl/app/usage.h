#pragma once

// cartctl's help texts.

#include <string>

#include "cartctl/core/invocation.h"

namespace cartctl {

// The whole usage: options, every command, exit statuses.
std::string Usage();
// One command's usage and what it does.
std::string CommandUsage(const CommandForm& command);

} // namespace cartctl
