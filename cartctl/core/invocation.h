#pragma once

// The command line of cartctl, read into what to do.
//
//   cartctl [--port PORT] [--slot 0|1] [--timeout MS] [--min-rate BYTES_PER_S]
//           [--card0 FILE] [--card1 FILE] COMMAND WORDS... [FLAGS]
//
// Global options come before the command. Each command is a group word and
// an action word ("card list"; "status" alone), then its operands; its flags
// may stand anywhere after the command words. Every command is in a table
// with the operands and flags it takes, so that a wrong count or an unknown
// flag is told apart from a working command before the link is touched.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace cartctl {

struct CommandForm {
  const char* name;     // "card list"
  const char* operands; // for the usage line: "N FILE"
  size_t min_operands;
  size_t max_operands;
  const char* flags;   // space-separated flags it takes: "--json"; a flag ending in '=' takes a value
  const char* summary; // one line for --help
  int output = -1;     // the operand naming the file the command writes; -1: none
};

// Every command cartctl knows, in the order --help lists them.
std::span<const CommandForm> Commands();
const CommandForm* FindCommand(const std::string& name);

struct Invocation {
  std::optional<std::string> port;       // --port text, checked by the link settings
  std::optional<uint32_t> timeout_ms;    // --timeout
  std::optional<uint32_t> min_rate;      // --min-rate, bytes per second; 0: no minimum
  uint8_t slot = 0;                      // --slot
  std::array<std::string, 2> card_files; // --card0/--card1: card images behind the built-in cartridge
  bool help = false;                     // --help anywhere
  const CommandForm* command = nullptr;  // null with help: the general usage
  std::vector<std::string> operands;
  std::vector<std::string> flags;  // as given, without values
  std::optional<std::string> rect; // --rect value
  // Every flag that takes a value, as given ("--depth", "8"); --rect too.
  std::vector<std::pair<std::string, std::string>> values;

  bool Has(const char* flag) const;
  // The value of the last such flag given, or null.
  const std::string* Value(const char* flag) const;
  // The file the command writes, or null when it writes none.
  const std::string* OutputPath() const;
};

// The command named in `args`, even when the rest is wrong (for the usage
// line after an error); null when none is.
const CommandForm* NamedCommand(std::span<const std::string> args);

// The invocation, or a BadValue error saying what was wrong.
base::Result<Invocation> ParseInvocation(std::span<const std::string> args);

} // namespace cartctl
