#pragma once

// File names taken from a program's command line.
//
// The words are the program's arguments as the shell split them (argv
// without argv[0]), so a quoted name with blanks is one name. Leading '-'
// characters of a word are dropped (a lone "-" is skipped); a word that
// begins with '/' is a path and is kept whole. Empty words are skipped.

#include <span>
#include <string>

namespace common {

enum class CommandLineForm {
  FirstName = 1, // the first word; the rest is ignored
  TwoNames = 2,  // the first and second words; later words are ignored
};

struct CommandLineNames {
  std::string first;  // empty when the line has no word for it
  std::string second; // form 2 only
};

CommandLineNames ReadCommandLineNames(std::span<const std::string> words, CommandLineForm form);
// From main()'s arguments: argv[0] is the program and is skipped.
CommandLineNames ReadCommandLineNames(int argc, const char* const* argv, CommandLineForm form);

} // namespace common
