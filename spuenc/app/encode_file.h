#pragma once

// The spuenc run: command line in, VAG file out, messages on `out`.

#include <cstdio>
#include <span>
#include <string>

namespace spuenc {

// `args` are the program's arguments without its own name. Returns the
// exit status (see messages.h).
int RunSpuenc(std::span<const std::string> args, std::FILE* out);

} // namespace spuenc
