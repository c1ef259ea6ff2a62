#pragma once

// spuenc's command line. Only the letter after '-' counts (-Loop is -L);
// the switches that take a value take the next argument.

#include "spuenc/core/sound_reader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace spuenc {

struct Options {
  bool loop = false;
  bool header = false;
  bool quality = false;                 // -Q: blocks searched through the console's decoder
  bool convert = false;                 // -C: any sound file, through the sound reader
  bool stereo = false;                  // -S: the channels kept, written interleaved
  std::optional<uint64_t> rate;         // -r RATE
  std::optional<uint64_t> interleave;   // -I SIZE
  std::optional<LoopPoints> loop_point; // -p START[:END]; end 0: the sound's end
  std::string output_path;              // -o OUT; empty: beside the input
  std::string input_path;

  // -r, -S and -p read the input as -C does.
  bool Converts() const { return convert || stereo || rate || loop_point; }
};

// Scans the arguments in order; nothing when an unknown option, a missing
// value or a value that is no number stops it.
std::optional<Options> ScanArguments(std::span<const std::string> args);

} // namespace spuenc
