#pragma once

// cheatsmith's command line:
//
//   cheatsmith [switches] [infile [outfile [bmpfile [comment]]]]
//
// The words are the program's arguments as the shell passed them (argv
// without argv[0]). A word that starts with '-' is a switch, chosen by the
// letter after it (either case): -? usage, -b n block size (the number may
// follow in the same word or in the next one), -h nonheader, -d discompile,
// -r readonly, -g run at once, -a autosize and block size 15. A switch ends
// with its letter (after -b: with its number); what follows it in the same
// word is read as the next word, so -hd is -h and the word "d". Any other
// switch letter, a -b without a number or with a block size outside 1 to 15
// ends the reading silently: what was read before stays in force. The word
// --help anywhere sets show_help, whatever else the line holds.
//
// Other words fill the first empty one of input, output and icon path; once
// all three are set a word becomes the comment, replacing an earlier one.
// "!" fills a place and means its default. A word that starts with '/' is an
// absolute path, never a switch.
//
// Importing cheat databases: --import PATH (repeatable) converts the
// databases into a code list, written to -o PATH or beside the first
// database; the list then becomes the input, so free words start at the
// output path (-g OUT.mxd compiles the list at once). --option NUMBER or
// NAME=NUMBER chooses option range numbers; --import FOLDER --find TEXT
// lists the folder's games whose title, serial or file name holds TEXT.
// Any other word starting with "--" ends the reading like an unknown switch.

#include <span>
#include <string>

#include "cheatsmith/app/settings.h"

namespace cheatsmith {

Settings ReadCommandLine(std::span<const std::string> words);

} // namespace cheatsmith
