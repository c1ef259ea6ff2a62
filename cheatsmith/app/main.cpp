// cheatsmith: compiles a cheat code list into a memory card save (or bare
// code data) and turns such files back into text. See command_line.h for
// the command line and front_end.h for the course of a run.

#include <cstdio>
#include <string>
#include <vector>

#include "cheatsmith/app/command_line.h"
#include "cheatsmith/app/front_end.h"
#include "cheatsmith/app/import_steps.h"
#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/app/qt_host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  cheatsmith::Settings settings = cheatsmith::ReadCommandLine(words);
  if (settings.show_help) {
    std::fwrite(cheatsmith::HELP_TEXT.data(), 1, cheatsmith::HELP_TEXT.size(), stdout);
    return 0;
  }
  cheatsmith::QtHost host(argc, argv);
  if (!settings.import_paths.empty() || settings.find)
    return cheatsmith::RunImportCommand(settings, host, stdout, stderr);
  return cheatsmith::RunFrontEnd(settings, host);
}
