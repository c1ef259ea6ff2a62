#pragma once

// spuenc's run for any sound file (-C, and -r, -S, -p which read the input
// the same way): the whole sound is read and converted in memory, the loop
// placed, then the VAG file written.

#include "spuenc/app/options.h"

#include <cstdio>

namespace spuenc {

// `output_path` is where the file goes. Returns the exit status.
int RunConverted(const Options& options, const std::string& output_path, int threads, std::FILE* out);

} // namespace spuenc
