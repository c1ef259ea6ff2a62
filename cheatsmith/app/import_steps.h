#pragma once

// Importing cheat databases from the command line and from the dialog: the
// files are read, converted by the core (cheatsmith/core/cheat_import.h)
// and the code list is written through the suite's one file writer.
//
//   cheatsmith --import FILE.cht [--import ...] [-o LIST.txt] [--option N|NAME=N]
//       writes the list (beside the first database when -o is not given),
//       says on standard error how many cheats converted and what was left
//       out, and ends; with -g the list is then compiled as usual.
//   cheatsmith --import FOLDER --find TEXT
//       lists on standard output the databases of the folder whose title,
//       serial or file name holds TEXT.

#include <cstdio>
#include <string>
#include <vector>

#include "cheatsmith/app/front_end.h"
#include "cheatsmith/app/settings.h"
#include "cheatsmith/core/duckstation_cheats.h"

namespace cheatsmith {

struct ImportOutcome {
  bool ok = false;
  std::string message;       // the summary, or why nothing was written
  std::string list_path;     // the code list written
  bool write_failed = false; // converted, but the list could not be written
};

// `list_path` empty: beside the first database, its name with ".txt".
ImportOutcome ImportDatabases(const std::vector<std::string>& sources, const std::string& list_path,
                              const ImportOptions& options);

// The dialog's import: beside the database, or in the temporary folder
// when that cannot be written.
ImportOutcome ImportForDialog(const std::string& source);

// --option words; false (and `bad` set to the word) when one is neither a
// number nor NAME=NUMBER.
bool ReadImportOptions(const std::vector<std::string>& words, ImportOptions& options, std::string& bad);

// One line per match, "FILE: TITLE [SERIAL]", sorted by file name.
std::vector<std::string> FindGames(const std::string& folder, const std::string& text);

// The course of a run with --import; the exit status.
int RunImportCommand(Settings& settings, FrontEndHost& host, std::FILE* out, std::FILE* err);

} // namespace cheatsmith
