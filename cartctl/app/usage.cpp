/*
 * Builds cartctl's help as strings from two fixed texts and the command table behind Commands(),
 * so a row added to that table shows up in the command list with no change here. CommandLine turns
 * one row into a synopsis. Usage lists the synopsis and summary of the whole table, while
 * CommandUsage gives those of a single row. Both add the same option and detail texts, and leave
 * printing to the caller.
 */
#include "cartctl/app/usage.h"

namespace cartctl {
namespace {

// These are the options TakeGlobalOption accepts, written out by hand, so a change there needs the
// same change here. The text ends in a newline; the "\n" that follows it in both callers therefore
// makes a blank line.
constexpr const char* OPTIONS =
    "options (before the command):\n"
    "  --port PORT     builtin, tcp:HOST:PORT or unix:PATH (default: the saved port settings,\n"
    "                  the built-in simulated cartridge when there are none; a damaged\n"
    "                  settings file names no port, so it takes --port until it is mended)\n"
    "  --slot 0|1      the card slot (default 0)\n"
    "  --timeout MS    how long to wait for each answer\n"
    "  --min-rate BYTES_PER_S\n"
    "                  the slowest a block may move once its grace (twice the time-out) is\n"
    "                  over; slower fails the command (default: the saved setting, 1024;\n"
    "                  0: no minimum)\n"
    "  --card0 FILE, --card1 FILE\n"
    "                  built-in cartridge only: the card image in that slot, read at the\n"
    "                  start and written back when a command changes the card (a missing\n"
    "                  file is a freshly formatted card); a USB card reader's device\n"
    "                  (/dev/ttyACM0 ...) names the card in the reader\n";

// The status numbers repeat the ExitStatus enum, and have to be changed together with it.
constexpr const char* DETAILS =
    "Save numbers N are those `card list` prints (0 to 14). OFFSET is a sample's hex offset\n"
    "as `sound list` prints it. Every file is written to a temporary file beside it and\n"
    "renamed into place, so a failed command leaves no new file and an old one as it was.\n"
    "Only a regular file is replaced: a device, pipe, socket or folder of that name is\n"
    "refused and left alone, and so is a link in a shared sticky folder (such as /tmp)\n"
    "that another user owns.\n"
    "A command never writes over a slot's card file (--card0, --card1 or the saved\n"
    "settings), by any name: it ends with status 4 instead.\n"
    "Transfers draw a progress bar on standard error when it is a terminal. Listings and\n"
    "data go to standard output, messages to standard error. Control bytes in save names\n"
    "and titles show as \\xNN there (--json keeps them, escaped as JSON).\n"
    "\n"
    "exit status:\n"
    "  0  done\n"
    "  1  the link failed (no answer, connection broken, port not open), or the port\n"
    "     settings file is damaged and --port names no port\n"
    "  2  bad command line\n"
    "  3  the cartridge or the card refused (a status word, no card, not enough space,\n"
    "     a save of that name already there)\n"
    "  4  a local file could not be read, written or used\n"
    "\n"
    "`frame view` and `frame info` need no cartridge: SOURCE is a frame buffer dump\n"
    "(1048576 bytes, as emulators save it), a TIM file, or http://HOST:PORT of an\n"
    "emulator whose web API serves GET /api/v1/gpu/vram/raw. A source that cannot be\n"
    "read (a damaged file, a server that is absent, answers an error or the wrong size)\n"
    "ends with status 4.\n";

// A row "card list" with flags "--json --deleted" gives "cartctl [options] card list [--json]
// [--deleted]". Operands come before the flags, and a row without operands adds no extra space.
std::string CommandLine(const CommandForm& c) {
  std::string line = std::string("cartctl [options] ") + c.name;
  if (*c.operands) line += std::string(" ") + c.operands;
  std::string flags = c.flags;
  if (!flags.empty()) {
    // "--rect= --24" reads "[--rect X,Y,W,H] [--24]".
    size_t pos = 0;
    std::string out;
    while (pos < flags.size()) {
      size_t end = flags.find(' ', pos);
      // The last flag has no space after it, so it runs to the end of the string.
      if (end == std::string::npos) end = flags.size();
      std::string flag = flags.substr(pos, end - pos);
      if (flag.back() == '=') {
        // The '=' marks a flag that takes a value; it goes before the comparisons below, which use
        // the bare name.
        flag.pop_back();
        flag += flag == "--depth" ? " 4|8|15|24" : flag == "--clut" ? " X,Y" : " X,Y,W,H";
      }
      out += " [" + flag + "]";
      // Steps over one space, so flags in the table must be separated by exactly one. After the
      // last flag pos is one past the size, which is why the loop tests with < and not for
      // equality.
      pos = end + 1;
    }
    line += out;
  }
  return line;
}

} // namespace

std::string Usage() {
  std::string text =
      "usage: cartctl [options] COMMAND ...\n"
      "Every card, sound memory and frame buffer operation of the cartridge from the command line.\n\n";
  text += OPTIONS;
  text += "\ncommands:\n";
  for (const CommandForm& c : Commands()) {
    // 18 is the length of "cartctl [options] ", the prefix CommandLine puts first; if that prefix
    // changes, this number must too.
    text += "  " + CommandLine(c).substr(18) + "\n";
    text += std::string("      ") + c.summary + "\n";
  }
  text += "\n";
  text += DETAILS;
  text += "\n`cartctl COMMAND --help` explains one command.\n";
  return text;
}

std::string CommandUsage(const CommandForm& command) {
  std::string text =
      "usage: " + CommandLine(command) + "\n" + command.summary + "\n\n" + OPTIONS + "\n" + DETAILS;
  return text;
}

} // namespace cartctl
