#include "cartctl/app/report.h"

#include <cstdio>

#include "cartctl/app/usage.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/terminal_text.h"

namespace cartctl {

int Fail(const Context& context, const base::Error& error) {
  const int status = ExitStatusOf(error);
  std::string text = "cartctl: " + error.Message();
  // The reason is added where the message does not give it already (the
  // card, sound and frame operations end theirs with it).
  const comms::LinkFailure failure = comms::LastFailure(context.link);
  if (status == EXIT_LINK_FAILED && failure != comms::LinkFailure::None) {
    const std::string reason = comms::LinkFailureText(failure);
    if (text.find(reason) == std::string::npos) text += " (" + reason + ")";
  }
  if (status == EXIT_LINK_FAILED && !comms::PortError(context.link).empty())
    text += ": " + comms::PortError(context.link);
  // Names in messages come from the card or a file: no control byte of
  // theirs reaches the terminal.
  std::fprintf(stderr, "%s\n", ShowControlBytes(text).c_str());
  if (status == EXIT_BAD_COMMAND) {
    // The usage line only; --help has the rest.
    const std::string usage =
        context.invocation.command ? CommandUsage(*context.invocation.command) : Usage();
    std::fprintf(stderr, "%s", usage.substr(0, usage.find('\n') + 1).c_str());
    std::fprintf(stderr, "`cartctl%s --help` explains more.\n",
                 context.invocation.command ? (std::string(" ") + context.invocation.command->name).c_str()
                                            : "");
  }
  return status;
}

} // namespace cartctl
