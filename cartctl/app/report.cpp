#include "cartctl/app/report.h"

#include <cstdio>

#include "cartctl/app/link_setup.h"
#include "cartctl/app/usage.h"
#include "cartctl/core/exit_status.h"

namespace cartctl {

int Fail(const Context& context, const base::Error& error) {
  const int status = ExitStatusOf(error);
  std::string text = "cartctl: " + error.Message();
  if (status == EXIT_LINK_FAILED && comms::LastFailure(context.link) != comms::LinkFailure::None)
    text += std::string(" (") + LinkFailureText(context.link) + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  if (status == EXIT_BAD_COMMAND) {
    const std::string usage =
        context.invocation.command ? CommandUsage(*context.invocation.command) : Usage();
    std::fputs(usage.c_str(), stderr);
  }
  return status;
}

} // namespace cartctl
