/*
 * Holds the table of cartctl's commands and turns the argument list into an Invocation by it.
 * ParseInvocation makes one pass: leading global options, then the command name of one or two
 * words, then operands and flags, with global options still accepted among them. The table decides
 * which flags exist, which take a value and how many operands are allowed. What a value means is
 * checked here for global options alone; those of command flags are stored as text for the
 * command's own code.
 */
#include "cartctl/core/invocation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace cartctl {
namespace {

// The columns are name, operands as shown in the help, least and greatest operand count, flags,
// and summary. Where a last number is given, it is the index of the operand that names the output
// file, as OutputPath reads it: 1 for "N FILE". A flag ending in '=' takes the next argument as
// its value. Flags are separated by single spaces, which CommandLine in the help code relies on.
constexpr CommandForm COMMANDS[] = {
    {"status", "", 0, 0, "", "check the link: firmware version, card and PocketStation in each slot"},
    {"card list", "", 0, 0, "--json --deleted",
     "one line per save: number, name, blocks, icon frames, title; --deleted adds the deleted saves still on "
     "the card (numbered d0, d1, ...) and whether each can be restored"},
    {"card get", "N FILE", 2, 2, "",
     "download save N as a save file: .mcs, .psv, .srm/.raw (headerless) by the name, else a 54-byte name "
     "header + blocks",
     1},
    {"card put", "FILE", 1, 1, "--overwrite",
     "upload a save file of any of those formats; a save of the same name is replaced only with --overwrite"},
    {"card rm", "N", 1, 1, "", "delete save N"},
    {"card undelete", "dN", 1, 1, "",
     "bring back deleted save dN of `card list --deleted` when its blocks are still free and its chain whole"},
    {"card rename", "N NAME", 2, 2, "",
     "rename save N: 1 to 20 printable ASCII characters that no other save on the card is named"},
    {"card format", "", 0, 0, "--yes", "write an empty formatted card over the whole card (only with --yes)"},
    {"card copy", "N", 1, 1, "--overwrite",
     "copy save N to the card in the other slot; a save of the same name is replaced only with --overwrite"},
    {"card dump", "FILE", 1, 1, "",
     "the whole card into a card file: .gme, .vmp, .vgs/.mem by the name, else a raw 131072-byte image", 0},
    {"card restore", "FILE", 1, 1, "", "write a card file of any of those containers over the whole card"},
    {"card icon", "N FILE", 2, 2, "", "the icon frames of save N as a BMP file (PNG when FILE ends in .png)",
     1},
    {"card history", "", 0, 0, "--json",
     "the changes made to the card, oldest first: number, time (UTC), operation, state, saves"},
    {"card undo", "", 0, 0, "--force",
     "put back the card as it was before the last change in its history; a card changed since that "
     "change is left as it is unless --force"},
    {"card redo", "", 0, 0, "--force", "make the last change undone again; --force as for undo"},
    {"sound dump", "FILE", 1, 1, "", "the whole sound memory into an SBD file (524288 bytes)", 0},
    {"sound list", "", 0, 0, "--json", "the ADPCM samples found in sound memory: offset, bytes, loop"},
    {"sound get", "OFFSET FILE", 2, 2, "--force --from= --rate= --header",
     "the sample at OFFSET (hex) as .vag (its blocks) or .wav (44100 Hz); --force takes the blocks "
     "from an OFFSET where no listed sample starts; --from FILE takes it from a file as `sound scan` "
     "lists it, not from sound memory; --header writes a .vag with its 48-byte header; --rate HZ for a "
     "sample without a rate of its own",
     1},
    {"sound scan", "FILE", 1, 1, "--json",
     "the ADPCM samples in any file (a disc image, raw 2352-byte sectors too, a dump, a VAG): offset, "
     "blocks, loop, rate, source; a sound bank (.vab, .vh with its .vb) lists its samples by program and "
     "tone"},
    {"frame grab", "FILE", 1, 1, "--rect= --24",
     "the displayed area, or --rect X,Y,W,H (W in pixels; past an edge it wraps around), as .bmp or .png", 0},
    {"frame view", "SOURCE OUT", 2, 2, "--rect= --depth= --clut= --transparent",
     "a dump, a TIM file or an emulator's http:// URL as .png or .bmp, no link needed; --rect in frame "
     "buffer units (X, W in 16-bit words), --clut the palette at 4 and 8 bits, --transparent for value 0",
     1},
    {"frame info", "SOURCE", 1, 1, "--json",
     "what a dump, a TIM file or an emulator's URL holds: a TIM's mode, position, size and palette"},
    {"pocket rom", "FILE", 1, 1, "", "the PocketStation's kernel ROM into a 16384-byte file", 0},
    {"pocket clock", "", 0, 0, "", "set the PocketStation's clock to the local time"},
    {"pocket screen", "", 0, 0, "--watch", "the 32 x 32 display as text; --watch redraws it until Ctrl+C"},
    {"pocket serial", "[NUMBER]", 0, 1, "",
     "print the serial number; with NUMBER (0 to 16777215) program it first"},
};

base::Error Bad(const std::string& message) { return base::Error(base::ErrorCode::BadValue, message); }

// The whole text must be decimal digits that fit 32 bits: "500ms", "-1", "+5", "" and "4294967296"
// give nothing.
std::optional<uint32_t> ParseNumber(const std::string& text) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The flag as the command's table names it ("--rect="), or nothing.
std::optional<std::string> FlagOf(const CommandForm& command, const std::string& word) {
  // The word "--rect" matches the entry "--rect=", and the entry is what comes back, so that the
  // caller can tell from its '=' that a value follows. Joined forms such as "--rect=0,0,8,8" do
  // not match: the value is an argument of its own.
  std::istringstream names(command.flags);
  std::string name;
  while (names >> name) {
    if (name == word || (name.back() == '=' && name.substr(0, name.size() - 1) == word)) return name;
  }
  return std::nullopt;
}

// A global option at args[i] with its value (advancing i): true when taken.
base::Result<bool> TakeGlobalOption(std::span<const std::string> args, size_t& i, Invocation& inv) {
  const std::string& a = args[i];
  // For other words false is returned with i unmoved, so the caller can go on to judge the same
  // argument.
  if (a != "--port" && a != "--slot" && a != "--timeout" && a != "--min-rate" && a != "--card0" &&
      a != "--card1")
    return false;
  if (i + 1 >= args.size()) return Bad(a + " needs a value");
  // Leaves i on the value, not past it, because the ++i of the caller's loop makes the last step.
  const std::string& value = args[++i];
  if (a == "--port") {
    inv.port = value;
  } else if (a == "--slot") {
    if (value != "0" && value != "1") return Bad("--slot: expected 0 or 1, found \"" + value + "\"");
    inv.slot = static_cast<uint8_t>(value[0] - '0');
  } else if (a == "--timeout") {
    const auto ms = ParseNumber(value);
    if (!ms || *ms == 0)
      return Bad("--timeout: expected a number of milliseconds above 0, found \"" + value + "\"");
    inv.timeout_ms = *ms;
  } else if (a == "--min-rate") {
    const auto rate = ParseNumber(value);
    // Unlike the time-out, 0 is accepted here, as it stands for no minimum.
    if (!rate) return Bad("--min-rate: expected a number of bytes per second, found \"" + value + "\"");
    inv.min_rate = *rate;
  } else {
    if (value.empty()) return Bad(a + ": expected a file name, found nothing");
    // The comparison serves as the index: false is 0 for --card0, true is 1 for --card1.
    inv.card_files[a == "--card1"] = value;
  }
  return true;
}

} // namespace

std::span<const CommandForm> Commands() { return COMMANDS; }

// The name must match in full, with one space between group and action. The pointer leads into the
// constant table, so it stays valid for the whole run and an Invocation can keep it.
const CommandForm* FindCommand(const std::string& name) {
  for (const CommandForm& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

// Tries each word, then that word with its neighbour, and returns the first match. Options are not
// parsed, so a command can be found in a line that ParseInvocation refuses: "--bogus card list"
// gives "card list".
const CommandForm* NamedCommand(std::span<const std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (const CommandForm* one = FindCommand(args[i])) return one;
    if (i + 1 < args.size())
      if (const CommandForm* two = FindCommand(args[i] + " " + args[i + 1])) return two;
  }
  return nullptr;
}

// Flags are stored as typed, so ask for "--rect" and not for the table's "--rect=". Flags with a
// value are found here too; global options are not.
bool Invocation::Has(const char* flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Searches from the back so that the last one given wins: "--depth 4 --depth 8" yields "8". The
// pointer leads into this Invocation's own list and must not outlive it.
const std::string* Invocation::Value(const char* flag) const {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (it->first == flag) return &it->second;
  return nullptr;
}

// Null when there is no command, when the command names no output, or when the operand was not
// typed. The last can happen with --help, which skips the operand count.
const std::string* Invocation::OutputPath() const {
  if (command == nullptr || command->output < 0 || static_cast<size_t>(command->output) >= operands.size())
    return nullptr;
  return &operands[static_cast<size_t>(command->output)];
}

// The arguments start after the program's name. "--slot 1 card get 3 a.mcs" gives slot 1, the
// command "card get" and the operands "3" and "a.mcs", of which OutputPath picks the second.
base::Result<Invocation> ParseInvocation(std::span<const std::string> args) {
  Invocation inv;
  size_t i = 0;
  // Global options, before the command or anywhere after it.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--help") {
      inv.help = true;
      continue;
    }
    const auto taken = TakeGlobalOption(args, i, inv);
    if (!taken) return taken.Failure();
    if (!*taken) return Bad("unknown option " + args[i]);
  }
  if (i == args.size()) {
    // A help request without a command is valid and leaves the command unset, so callers must look
    // at help before they use it.
    if (inv.help) return inv;
    return Bad("expected a command, found nothing");
  }
  // The command: one word, or a group and an action.
  std::string name = args[i++];
  // A single word is tried first; a group such as "card" is no command by itself, so it is joined
  // with the next argument.
  if (!FindCommand(name)) {
    if (i < args.size() && FindCommand(name + " " + args[i])) {
      name += " " + args[i++];
    } else if (i < args.size() && args[i] == "--help") {
      // "cartctl card --help": the group's commands are all in the usage.
      inv.help = true;
      return inv;
    } else {
      return Bad("unknown command \"" + name + (i < args.size() ? " " + args[i] : std::string()) + "\"");
    }
  }
  inv.command = FindCommand(name);
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      inv.help = true;
      continue;
    }
    // Global options are tried before the command's own flags, so a flag in the table with the
    // name of a global option would not be reached.
    const auto global = TakeGlobalOption(args, i, inv);
    if (!global) return global.Failure();
    if (*global) continue;
    // A lone "-" and a dash followed by a digit, such as "-5", count as operands. Other words that
    // start with a dash must be flags of this command.
    if (a.size() > 1 && a[0] == '-' && !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1])))) {
      const auto flag = FlagOf(*inv.command, a);
      if (!flag) return Bad(name + ": unknown option " + a);
      if (flag->back() == '=') {
        if (i + 1 >= args.size()) return Bad(a + " needs a value");
        const std::string& value = args[++i];
        // --rect is kept twice: in its own field, which ParseViewRequest reads, and in the list of
        // values. A repeated --rect overwrites the field, which matches Value's rule that the last
        // one wins.
        if (a == "--rect") inv.rect = value;
        inv.values.emplace_back(a, value);
      }
      inv.flags.push_back(a);
      continue;
    }
    inv.operands.push_back(a);
  }
  // Help comes before the operand count, so "card get --help" works without N and FILE. An unknown
  // option has already failed by this point, with or without --help.
  if (inv.help) return inv;
  // Both bounds are inclusive: "pocket serial" has 0 and 1, so its number may be left out but not
  // given twice.
  if (inv.operands.size() < inv.command->min_operands || inv.operands.size() > inv.command->max_operands) {
    return Bad(name + ": expected " +
               (*inv.command->operands ? inv.command->operands : std::string("no operands")) + ", found " +
               std::to_string(inv.operands.size()) + " operand" + (inv.operands.size() == 1 ? "" : "s"));
  }
  return inv;
}

} // namespace cartctl
