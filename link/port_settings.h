#pragma once

// The port settings of the link library: which transport carries the link
// and how long a wait may last. One small text file under the user's
// configuration directory holds them:
//
//   $XDG_CONFIG_HOME/consolesuite/comms.conf   (~/.config when unset)
//
//   transport=builtin          builtin | tcp | unix
//   host=127.0.0.1             tcp: host name or address of a running cartsim
//   port=7540                  tcp: port, 1-65535
//   socket=/run/user/1000/cartsim.sock   unix: socket path
//   timeout=3000               milliseconds, 1-3600000
//   min_rate=1024              bytes per second a block transfer keeps up
//                              past its grace (comms.h); 0: no minimum
//   card0=/home/me/epsxe000.mcr   builtin: the card file of slot 0 (any
//   card1=                        container); empty: the in-memory demo card
//   history=100                the changes a card's history keeps for undo
//                              (cardvault/core/card_history.h), 1-10000
//
// A card path is taken as it stands after the '=' (an '=' or blank inside
// it belongs to it); one that starts or ends with a blank, or starts with
// '"', is written in double quotes, which reading takes off again.
// Lines are `key=value`; blank lines and lines starting with '#' are skipped;
// a missing key keeps its default. A missing file, or one that does not
// parse in full, means the defaults: the built-in simulated cartridge. A
// damaged file is said to be so (LoadPortSettingsChecked), never silently
// taken for a setting of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "link/comms_api.h"

namespace comms {

enum class Transport : uint8_t {
  BuiltIn, // the simulated cartridge inside the process
  Tcp,     // TCP to a running cartsim
  Unix,    // Unix-domain socket to a running cartsim
};

inline constexpr uint16_t DEFAULT_TCP_PORT = 7540;
inline constexpr uint32_t DEFAULT_TIMEOUT_MS = 3000;
inline constexpr uint32_t MAX_TIMEOUT_MS = 3600000;
// A tenth of the slowest real cable (a 115200-baud serial line moves about
// 11,500 bytes a second), far above a peer that drips bytes to stay alive.
inline constexpr uint32_t DEFAULT_MIN_RATE = 1024;
// Two card paths this long still fit the settings file's size limit.
inline constexpr size_t MAX_CARD_PATH = 1024;
// The changes a card's history keeps by default, and at most (each holds a
// whole 128 KiB card image).
inline constexpr uint32_t DEFAULT_HISTORY_SIZE = 100;
inline constexpr uint32_t MAX_HISTORY_SIZE = 10000;

struct COMMS_API PortSettings {
  Transport transport = Transport::BuiltIn;
  std::string host = "127.0.0.1";
  uint16_t tcp_port = DEFAULT_TCP_PORT;
  std::string socket_path = DefaultSocketPath();
  uint32_t timeout_ms = DEFAULT_TIMEOUT_MS;
  uint32_t min_rate = DEFAULT_MIN_RATE; // bytes per second; 0: no minimum
  // The card files in the built-in cartridge's slots; empty: the demo card
  // kept in memory. At most MAX_CARD_PATH bytes, no NUL or line break.
  std::array<std::string, 2> card_paths;
  // The changes each card's history keeps for undo, 1 to MAX_HISTORY_SIZE.
  uint32_t history_size = DEFAULT_HISTORY_SIZE;

  bool operator==(const PortSettings&) const = default;

  // $XDG_RUNTIME_DIR/cartsim.sock, or /tmp/cartsim-<uid>/cartsim.sock (a
  // folder private to the user, made by cartsim) without it.
  static std::string DefaultSocketPath();
};

// Why a settings record cannot be used, or nothing when it can.
COMMS_API std::optional<std::string> ValidatePortSettings(const PortSettings& settings);

// Text <-> record. Reading fails on an unknown key, a bad value (the error
// names the line: "line 3: expected a key ..., found "baud"") or a record
// that does not validate (the error is the reason, after the line of the
// value that cannot be used: "line 2: the TCP port must be 1 to 65535").
// Parse is the same without the reason.
COMMS_API base::Result<PortSettings> ReadPortSettingsText(std::string_view text);
COMMS_API std::optional<PortSettings> ParsePortSettings(std::string_view text);
COMMS_API std::string FormatPortSettings(const PortSettings& settings);

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
COMMS_API std::string PortSettingsPath();

// What a settings file gave: the settings to use and, when the file is
// there but cannot be used, why: the path with the line and what is wrong
// on it, or the reason it cannot be read. The settings are the defaults then.
struct LoadedPortSettings {
  PortSettings settings;
  std::optional<base::Error> damage; // nothing for a good file or none at all
};

// Reads `path` (default: PortSettingsPath()); missing or damaged means the defaults.
COMMS_API LoadedPortSettings LoadPortSettingsChecked(const std::string& path = PortSettingsPath());
COMMS_API PortSettings LoadPortSettings(const std::string& path = PortSettingsPath());
// Validates, creates the folder when needed and replaces the file atomically.
COMMS_API base::Status SavePortSettings(const PortSettings& settings,
                                        const std::string& path = PortSettingsPath());

// Short text for people: "built-in simulated cartridge", "tcp 127.0.0.1:7540", ...
COMMS_API std::string DescribePort(const PortSettings& settings);

} // namespace comms
