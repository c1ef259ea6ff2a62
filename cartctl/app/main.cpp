// cartctl: every card, sound memory and frame buffer operation of the
// cartridge from the command line. `cartctl --help` lists the commands.

#include <cstdio>
#include <string>
#include <vector>

#include "cartctl/app/commands.h"
#include "cartctl/app/context.h"
#include "cartctl/app/link_setup.h"
#include "cartctl/app/report.h"
#include "cartctl/app/usage.h"
#include "cartctl/core/exit_status.h"

int main(int argc, char** argv) {
  using namespace cartctl;
  Context context;
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto invocation = ParseInvocation(args);
  if (!invocation) {
    context.invocation.command = NamedCommand(args);
    return Fail(context, invocation.Failure());
  }
  context.invocation = std::move(*invocation);
  if (context.invocation.help) {
    const std::string text = context.invocation.command ? CommandUsage(*context.invocation.command) : Usage();
    std::fputs(text.c_str(), stdout);
    return EXIT_DONE;
  }
  const std::string group = context.invocation.command->name;
  // Files and an emulator's frame buffer: the link is neither set up nor
  // touched, so a damaged port setting does not stand in the way.
  if (group == "frame view" || group == "frame info") return RunFrameFileCommand(context);
  if (const base::Status set_up = SetUpLink(context); !set_up) return Fail(context, set_up.Failure());
  int status = EXIT_DONE;
  if (context.port_unknown) {
    // `status` still checks the link on the defaults and reports what it
    // finds, and fails all the same; every other command stops here.
    if (group != "status") return Fail(context, *context.port_unknown);
    std::fprintf(stderr, "cartctl: %s\n", context.port_unknown->Message().c_str());
  }
  if (group == "status")
    status = RunStatus(context);
  else if (group.rfind("card ", 0) == 0)
    status = RunCardCommand(context);
  else if (group.rfind("sound ", 0) == 0)
    status = RunSoundCommand(context);
  else if (group.rfind("pocket ", 0) == 0)
    status = RunPocketCommand(context);
  else
    status = RunFrameCommand(context);
  comms::RestoreCommsPort(context.link);
  if (context.port_unknown && status == EXIT_DONE) status = EXIT_LINK_FAILED;
  return status;
}
