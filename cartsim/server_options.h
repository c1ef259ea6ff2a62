#pragma once

// The command line of the `cartsim` server program.

#include <optional>
#include <string>
#include <vector>

#include "cartsim/default_console.h"

namespace cartsim {

struct ServerOptions {
  ConsoleOptions console;
  std::string tcp_host = "127.0.0.1";
  uint16_t tcp_port = 7540;
  bool tcp = true;
  bool beyond_loopback = false; // --tcp may name an address other than loopback
  std::string unix_path;        // empty: no Unix socket
  uint32_t idle_timeout_s = 60; // 0: idle connections are never closed
  uint32_t frame_deadline_s = 5;
  bool help = false;
};

// Usage text for --help.
extern const char* const SERVER_USAGE;

// Parses the arguments after the program name; nothing, with `error` set,
// on an unknown option or a bad value.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string* error);

} // namespace cartsim
