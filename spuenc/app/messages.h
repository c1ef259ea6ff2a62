#pragma once

// Everything spuenc prints, and the exit status that goes with it. A
// negative status -N reaches the shell as 256 - N.

namespace spuenc {

inline constexpr const char* USAGE_TEXT = "usage : spuenc [option] wave-file\n"
                                          "          -L Loop\n"
                                          "          -H Vag with header\n";
inline constexpr const char* MSG_BAD_OPTION = "Error in parameter specification\n";
inline constexpr const char* MSG_NOT_FOUND = "The file %s was not found!\n";
inline constexpr const char* MSG_NOT_WAV = "Not a WAV file!\n";
inline constexpr const char* MSG_NOT_PCM = "Not a PCM file!\n";
inline constexpr const char* MSG_NOT_MONO = "Only mono data can be used\n";
inline constexpr const char* MSG_NOT_16BIT = "Only 16bit PCM can be used!\n";
inline constexpr const char* MSG_NO_DATA = "no data chunk \n";
inline constexpr const char* MSG_CANNOT_CREATE = "Error creating output file!\n";
inline constexpr const char* MSG_WRITE_FAILED = "Error writing output file!\n";
inline constexpr const char* MSG_READ_FAILED = "Error reading the file %s!\n";
inline constexpr const char* MSG_SAME_FILE = "The output file %s is the input file!\n";

enum ExitStatus : int {
  STATUS_OK = 0,
  STATUS_USAGE = -1, // also an unknown option
  STATUS_NOT_FOUND = -2,
  STATUS_NOT_WAV = -3,
  STATUS_NOT_PCM = -4,
  STATUS_NOT_MONO = -5,
  STATUS_NOT_16BIT = -6,
  STATUS_NO_DATA = -7,
  STATUS_CANNOT_CREATE = -8,
  STATUS_WRITE_FAILED = -9, // the output could not be written completely; the old file is kept
  STATUS_READ_FAILED = -10, // the samples could not be read; no output is left behind
  STATUS_SAME_FILE = -11,   // the output would replace the input (a file named x.VAG); nothing is written
};

} // namespace spuenc
