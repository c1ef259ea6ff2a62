/*
 * Turns the command-line words into a ServerOptions and holds the help text that describes them.
 * ParseServerOptions makes one pass from left to right: each word is compared whole with the known
 * options, and one that needs a value also takes the word after it. The first bad value or unknown
 * word ends the pass with an error and no options. Settings for listening and for time limits go
 * into the result itself, those for the simulated console and its faults into its console member.
 * No file or socket is opened here, so a path is only checked for being non-empty.
 */
#include "cartsim/server_options.h"

#include "base/integer_text.h"
#include "cartsim/server.h"
#include "link/commands.h"

namespace cartsim {

// The defaults and ranges in this text are typed by hand. A range such as 1..3600 for
// --frame-deadline has to be changed together with the test in its branch below; only the limits
// asserted after the text are checked by the build.
const char* const SERVER_USAGE =
    "usage: cartsim [options]\n"
    "Serves a simulated console with its cheat cartridge to the suite's link library.\n"
    "\n"
    "Where it listens:\n"
    "  --tcp [HOST:]PORT      TCP address (default 127.0.0.1:7540); an address other than loopback\n"
    "                         needs --listen-beyond-loopback\n"
    "  --listen-beyond-loopback  let --tcp listen where other computers reach it: the link has no\n"
    "                         authentication, anyone who reaches the port can read and write the cards\n"
    "  --unix PATH            also listen on a Unix socket (PATH \"default\": the tools' default socket,\n"
    "                         $XDG_RUNTIME_DIR/cartsim.sock or /tmp/cartsim-UID/cartsim.sock)\n"
    "  --unix-only PATH       listen on a Unix socket only\n"
    "\n"
    "Limits (a connection that breaks one is closed; the tools connect again on their next command):\n"
    "  at most 16 connections are served at once; up to 64 more wait for a place in the order they came\n"
    "  --idle-timeout SECONDS close a connection that starts no command for that long (default 60,\n"
    "                         0 = never)\n"
    "  --frame-deadline SECONDS  each frame must arrive whole within that from its first byte, and a\n"
    "                         connection gives its place to a waiting one when it has started no command,\n"
    "                         or kept a command waiting for its next frame, that long (default 5, 1..3600)\n"
    "\n"
    "What the console holds:\n"
    "  --card0 FILE, --card1 FILE   card file of slot 0 / slot 1: a raw image (.mcr .mcd ...), DexDrive "
    ".gme,\n"
    "                         PSP .vmp or .vgs/.mem; written back in its own container when changed, read\n"
    "                         again when another program changes it; or a USB card reader's device\n"
    "                         (/dev/ttyACM0 ...), the card in the reader\n"
    "  --no-card0, --no-card1       leave the slot empty\n"
    "  --memory-only          keep card changes in memory, never write the images\n"
    "  --pocketstation SLOT   the slot of the PocketStation: 0, 1 (default) or none; named here, it takes\n"
    "                         a --card file of its slot as its flash (otherwise that slot holds a plain "
    "card)\n"
    "  --pocket-state FILE    keep the PocketStation's serial number and clock in FILE between runs\n"
    "  --picture FILE         frame buffer picture (BMP 24/32-bit or binary PPM); default: test pattern\n"
    "  --depth 15|24          display depth (default 15)\n"
    "  --sound FILE           sound memory from an SBD file (524288 bytes); default: demo samples\n"
    "  --version HEX          firmware version answered to 0x0F (default 40 = 0.40)\n"
    "\n"
    "Faults on demand:\n"
    "  --unavailable N        service N answers the selection with non-zero\n"
    "  --refuse N             service N is selected with a non-zero reply byte\n"
    "  --no-answer            take every byte, answer nothing\n"
    "  --drop-after N         close each connection after sending N data bytes\n"
    "  --rate N               send at most N data bytes per second (a slow cable)\n"
    "  --error-status HEX     card commands end with this status word\n"
    "  --error-command HEX    only card command HEX (11..1F) ends with the --error-status word\n"
    "  --bad-checksum         every block checksum counts as wrong\n"
    "  --huge-display         the display mode query reports 65535 x 65535, 24-bit\n"
    "  --directory-count N    read directory reports N records (-32768..32767)\n"
    "  --read-file-count N    read file reports N blocks (0..255)\n"
    "  --write-file-count N   write file asks for N blocks (0..255) and refuses the file\n"
    "\n"
    "  --help                 this text\n";

// The limits the usage text states.
static_assert(Server::MAX_CONNECTIONS == 16 && Server::MAX_WAITING == 64);
// The constants are in milliseconds and the text in seconds: 60000 is its "default 60" and 5000
// its "default 5". Changing either constant stops the build here until the text is brought in
// line.
static_assert(Server::DEFAULT_IDLE_TIMEOUT_MS == 60000 && Server::DEFAULT_FRAME_DEADLINE_MS == 5000);

namespace {

template <typename T> std::optional<T> Number(const std::string& text, int base = 10) {
  // Any base other than 16 is read as decimal.
  const auto value =
      base::ParseInteger<T>(text, base == 16 ? base::Radix::Hexadecimal : base::Radix::Decimal);
  // Drops the reason for a failure, as the callers report the option and its text instead.
  return value ? std::optional<T>(*value) : std::nullopt;
}

} // namespace

// Index 0 is already treated as an option, so `args` must come without the program name. `error`
// may be null and is written only on failure. When an option is repeated, the later one overwrites
// what the earlier one set.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string* error) {
  ServerOptions o;
  auto fail = [&](const std::string& message) -> std::optional<ServerOptions> {
    if (error) *error = message;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not take it for an option; a branch must
    // therefore call this only once. The next word is taken whatever it looks like: in "--card0
    // --depth" the card path is "--depth". Null means the option was the last word.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    // `a` is bound to the option's own word, so the message still names the option after value()
    // has moved `i`. A null `v` leaves the value out of the message.
    auto bad = [&](const std::string* v) { return fail("bad value for " + a + (v ? ": " + *v : "")); };
    if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad option after --help still makes the whole call fail.
      o.help = true;
    } else if (a == "--tcp") {
      const std::string* v = value();
      if (!v) return bad(v);
      // The last colon splits host from port, because an IPv6 host has colons of its own:
      // "[::1]:7540" splits into "[::1]" and "7540".
      const size_t colon = v->rfind(':');
      const std::string port = colon == std::string::npos ? *v : v->substr(colon + 1);
      const auto number = Number<uint16_t>(port);
      if (!number) return bad(v);
      // A bare port such as "7540" leaves the host as it was, either the default or the one from
      // an earlier --tcp.
      if (colon != std::string::npos) o.tcp_host = v->substr(0, colon);
      // The brackets only set the address apart from the port and are not part of the host:
      // "[::1]" becomes "::1".
      if (o.tcp_host.size() > 2 && o.tcp_host.front() == '[' && o.tcp_host.back() == ']')
        o.tcp_host = o.tcp_host.substr(1, o.tcp_host.size() - 2); // [::1]:7540
      // Catches a value such as ":7540", whose host part is empty.
      if (o.tcp_host.empty()) return bad(v);
      o.tcp_port = *number;
      o.tcp = true;
    } else if (a == "--unix" || a == "--unix-only") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.unix_path = *v;
      // The order counts: a --tcp after --unix-only turns TCP on again, while one before it is
      // switched off here.
      if (a == "--unix-only") o.tcp = false;
    } else if (a == "--listen-beyond-loopback") {
      o.beyond_loopback = true;
    } else if (a == "--frame-deadline") {
      const std::string* v = value();
      const auto n = v ? Number<uint32_t>(*v) : std::nullopt;
      // Unlike the idle timeout, the deadline cannot be switched off with 0.
      if (!n || *n == 0 || *n > 3600) return bad(v);
      o.frame_deadline_s = *n;
    } else if (a == "--idle-timeout") {
      const std::string* v = value();
      const auto n = v ? Number<uint32_t>(*v) : std::nullopt;
      // 0 passes and stands for no limit; the longest timeout taken is 86400 seconds, one day.
      if (!n || *n > 86400) return bad(v);
      o.idle_timeout_s = *n;
    } else if (a == "--card0" || a == "--card1") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      // The comparison is the slot index: false is 0 for --card0, true is 1 for --card1.
      o.console.card_paths[a == "--card1"] = *v;
    } else if (a == "--no-card0" || a == "--no-card1") {
      o.console.card_inserted[a == "--no-card1"] = false;
    } else if (a == "--memory-only") {
      o.console.cards_in_memory = true;
    } else if (a == "--pocketstation") {
      const std::string* v = value();
      if (!v || (*v != "0" && *v != "1" && *v != "none")) return bad(v);
      if (*v == "none")
        o.console.pocketstation_slot.reset();
      else
        o.console.pocketstation_slot = static_cast<uint8_t>(*v == "1");
      // Set only when a slot is named, so that the default slot does not claim a card file given
      // for it. "none" clears it again after an earlier --pocketstation 1.
      o.console.pocketstation_over_card_file = *v != "none";
    } else if (a == "--pocket-state") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.console.pocket_state_path = *v;
    } else if (a == "--picture") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.console.picture_path = *v;
    } else if (a == "--depth") {
      const std::string* v = value();
      if (!v || (*v != "15" && *v != "24")) return bad(v);
      o.console.frame_depth = *v == "24" ? FrameDepth::Bits24 : FrameDepth::Bits15;
    } else if (a == "--sound") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.console.sound_path = *v;
    } else if (a == "--version") {
      const std::string* v = value();
      // Read as hexadecimal without a prefix: "40" gives 0x40, which is 64.
      const auto n = v ? Number<uint16_t>(*v, 16) : std::nullopt;
      if (!n) return bad(v);
      o.console.version = *n;
    } else if (a == "--unavailable" || a == "--refuse") {
      const std::string* v = value();
      const auto n = v ? Number<uint8_t>(*v) : std::nullopt;
      if (!n) return bad(v);
      // Both options write the same entry, so for one N the later of --refuse and --unavailable
      // holds.
      o.console.service_states[*n] = a == "--refuse" ? ServiceState::Refused : ServiceState::Unavailable;
    } else if (a == "--no-answer") {
      o.console.faults.no_answer = true;
    } else if (a == "--drop-after") {
      const std::string* v = value();
      const auto n = v ? Number<uint32_t>(*v) : std::nullopt;
      if (!n || *n == 0) return bad(v);
      o.console.faults.drop_after = *n;
    } else if (a == "--rate") {
      const std::string* v = value();
      const auto n = v ? Number<uint32_t>(*v) : std::nullopt;
      if (!n || *n == 0) return bad(v);
      o.console.faults.bytes_per_second = *n;
    } else if (a == "--error-status") {
      const std::string* v = value();
      const auto n = v ? Number<uint16_t>(*v, 16) : std::nullopt;
      if (!n || *n == 0) return bad(v);
      o.console.faults.error_status = *n;
    } else if (a == "--error-command") {
      const std::string* v = value();
      const auto n = v ? Number<uint8_t>(*v, 16) : std::nullopt;
      // The code is hexadecimal too, "1F" being 31, and codes below the first service code are
      // refused.
      if (!n || *n < comms::FIRST_SERVICE_CODE) return bad(v);
      o.console.faults.error_status_command = *n;
    } else if (a == "--bad-checksum") {
      o.console.faults.bad_checksum = true;
    } else if (a == "--huge-display") {
      o.console.faults.huge_display = true;
    } else if (a == "--directory-count") {
      const std::string* v = value();
      // Signed, so that a negative record count can be reported.
      const auto n = v ? Number<int16_t>(*v) : std::nullopt;
      if (!n) return bad(v);
      o.console.faults.directory_count = *n;
    } else if (a == "--read-file-count") {
      const std::string* v = value();
      const auto n = v ? Number<uint8_t>(*v) : std::nullopt;
      if (!n) return bad(v);
      o.console.faults.read_file_count = *n;
    } else if (a == "--write-file-count") {
      const std::string* v = value();
      const auto n = v ? Number<uint8_t>(*v) : std::nullopt;
      if (!n) return bad(v);
      o.console.faults.write_file_count = *n;
    } else {
      // Also reached by a stray word without dashes and by the joined form "--depth=24", since
      // values are taken only from the next word.
      return fail("unknown option " + a + " (cartsim --help lists them)");
    }
  }
  return o;
}

} // namespace cartsim
