#pragma once

// One run of cheatsmith, from the input file to the output file, once the
// settings are complete (after the command line and the dialog).
//
//   1. read the input file whole;
//   2. derive the output path when it is empty or begins with "!";
//   3. create the output file: a temporary file beside it, renamed over it
//      only when the run succeeds, so a failed run leaves no output and an
//      existing file as it was;
//   4. discompile: the data file's code list text;
//      otherwise compile: save file (name header and whole blocks), bare
//      code data (nonheader), or save file with packed code data (readonly,
//      always sized automatically);
//   5. write and rename the output into place.

#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/app/settings.h"

namespace cheatsmith {

// Inputs larger than this are refused before they are read whole.
inline constexpr size_t MAX_INPUT_FILE_SIZE = 64 * 1024 * 1024;

enum class RunError {
  kNone,
  kInputNotFound,    // cannot be opened or read
  kInputTooLarge,    // over MAX_INPUT_FILE_SIZE
  kOutputNotCreated, // the message is the output path, or what stands there instead of a file
  kOutputIsInput,    // the output would replace the input it is made from
  kBadIcon,          // missing, or not a 16 x 16 4-bit BMP
  kCommentNotShiftJis,
  kReadonlyNonheader, // the two together have no file form
  kSyntax,            // the message names the line
  kBlockSize,         // over the block size, or read-only data over 32 blocks
  kOutOfMemory,       // an area cannot be had, or the code data passes 1 MiB
  kNotDataFile,
  kTextTooLarge, // decompiled text over the 1 MiB output area
  kWriteFailed,
};

struct RunResult {
  RunError error = RunError::kNone;
  std::string message; // what the message box shows (UTF-8); empty on success
  // The compile's warnings about the code list ("line N: ..."), whether or
  // not the run succeeded.
  std::vector<std::string> warnings;

  bool Ok() const { return error == RunError::kNone; }
};

// The input path up to the first '.' of its file name (a '.' in a folder
// name does not count), then ".txt" when discompiling, else ".mxd".
std::string DefaultOutputPath(std::string_view input_path, bool discompile);

// Runs once. Leaves in `settings` what the run decided, for the dialog that
// Retry shows: the derived output path, and for a read-only compile
// `autosize` on and block size 32.
RunResult RunSteps(Settings& settings);

} // namespace cheatsmith
