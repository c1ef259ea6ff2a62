/*
 * Turns key=value text into a PortSettings record and back, and loads and saves that text at a
 * path under the user's configuration folder. Reading applies the lines over the defaults and then
 * checks the finished record; saving runs the same check first, so both directions share one set
 * of limits. A file that cannot be used yields the default settings together with the reason. An
 * empty path from PortSettingsPath means that no folder is known: loading then gives the defaults,
 * and saving fails.
 */
#include "link/port_settings.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/file_io.h"
#include "base/integer_text.h"
#include "link/socket_path.h"

namespace comms {

namespace {

// A settings file larger than this is damaged.
constexpr size_t MAX_SETTINGS_FILE = 4096;
// Longest path a Unix socket address holds (sun_path, with its NUL).
constexpr size_t MAX_SOCKET_PATH = 107;

// Returns a view into the caller's text, so it lives no longer than that text. Taking off '\r' as
// well lets files with CRLF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value as the file holds it, in quotes, cut short when it is long.
std::string Quoted(std::string_view text) {
  constexpr size_t SHOWN = 40;
  std::string shown(text.substr(0, SHOWN));
  // Control characters would break up a one-line message, so they show as '?'. The cast matters
  // where char is signed: a UTF-8 byte such as 0xC3 would be negative there, compare below ' ' and
  // be lost.
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '?';
  }
  return "\"" + shown + (text.size() > SHOWN ? "...\"" : "\"");
}

// A card path as the file holds it: in quotes when reading would otherwise
// lose its blanks at either end or take a quote of its own off.
std::string QuoteCardPath(const std::string& path) {
  if (path.empty()) return path;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  // A leading quote needs wrapping too, since UnquoteCardPath takes one pair off: "a" with its own
  // quotes is written as ""a"" and comes back as "a". A quote only at the end needs none, because
  // unquoting also asks for one in front.
  if (blank(path.front()) || blank(path.back()) || path.front() == '"') return '"' + path + '"';
  return path;
}

// Takes off just the outer pair, and only when both quotes are there. The size check keeps a lone
// '"' from counting as its own opening and closing quote.
std::string_view UnquoteCardPath(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

// These words must stay the ones ReadPortSettingsText accepts, or a saved file would not load
// again.
const char* TransportName(Transport t) {
  switch (t) {
  case Transport::Tcp:
    return "tcp";
  case Transport::Unix:
    return "unix";
  case Transport::BuiltIn:
    break;
  }
  return "builtin";
}

// A variable set to nothing counts as unset, so callers test only for an empty string.
std::string EnvOr(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

} // namespace

// The qualified name is needed: a plain DefaultSocketPath() would find this member first and call
// itself without end.
std::string PortSettings::DefaultSocketPath() { return comms::DefaultSocketPath(); }

namespace {

// The first setting of a record that cannot be used: the key the file gives
// it under, and why.
struct SettingProblem {
  std::string_view key;
  std::string why;
};

// Host, port and socket path are checked only for the transport that uses them, so a built-in
// setup is not refused over an empty host. The first problem found is the one reported, and its
// key must be spelled as in the file, because ReadPortSettingsText looks up the line by it.
std::optional<SettingProblem> FindProblem(const PortSettings& s) {
  if (s.timeout_ms == 0 || s.timeout_ms > MAX_TIMEOUT_MS)
    return SettingProblem{"timeout",
                          "the time-out must be 1 to " + std::to_string(MAX_TIMEOUT_MS) + " milliseconds"};
  if (s.transport == Transport::Tcp) {
    if (s.host.empty() || s.host.size() > 253)
      return SettingProblem{"host", "the host name must be 1 to 253 characters"};
    for (char c : s.host)
      if (c <= ' ' || c == 0x7F)
        return SettingProblem{"host", "the host name holds a blank or control character"};
    if (s.tcp_port == 0) return SettingProblem{"port", "the TCP port must be 1 to 65535"};
  }
  if (s.transport == Transport::Unix) {
    if (s.socket_path.empty() || s.socket_path.size() > MAX_SOCKET_PATH)
      return SettingProblem{"socket", "the socket path must be 1 to " + std::to_string(MAX_SOCKET_PATH) +
                                          " characters"};
    for (char c : s.socket_path)
      if (c == '\0' || c == '\n')
        return SettingProblem{"socket", "the socket path holds a NUL or line break"};
  }
  if (s.history_size == 0 || s.history_size > MAX_HISTORY_SIZE)
    return SettingProblem{"history",
                          "a card's history must keep 1 to " + std::to_string(MAX_HISTORY_SIZE) + " changes"};
  for (size_t slot = 0; slot < s.card_paths.size(); ++slot) {
    const std::string& path = s.card_paths[slot];
    const std::string_view key = slot == 0 ? "card0" : "card1";
    const std::string name = "the card file of slot " + std::to_string(slot);
    if (path.size() > MAX_CARD_PATH)
      return SettingProblem{key, name + " must be at most " + std::to_string(MAX_CARD_PATH) + " characters"};
    // The length is given because the set starts with a NUL; built from the literal alone, the
    // string would end there and match nothing.
    if (path.find_first_of(std::string("\0\n", 2)) != std::string::npos)
      return SettingProblem{key, name + " holds a NUL or line break"};
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> ValidatePortSettings(const PortSettings& s) {
  if (auto problem = FindProblem(s)) return std::move(problem->why);
  return std::nullopt;
}

// Syntax errors stop at the line they are on, while limits are checked after the last line. That
// way the order of keys does not matter: host may come before the transport that makes it count. A
// key given twice keeps its last value.
base::Result<PortSettings> ReadPortSettingsText(std::string_view text) {
  PortSettings s;
  size_t line_number = 0;
  // The line each key was last given on, to name it when its value cannot be used.
  std::vector<std::pair<std::string_view, size_t>> key_lines;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    // A last line without a line break leaves nothing behind it, which ends the loop; adding 1 to
    // npos would wrap to 0 and read the same line forever.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    auto damaged = [&](const std::string& why) {
      return base::Error(base::ErrorCode::BadFormat, "line " + std::to_string(line_number) + ": " + why);
    };
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return damaged("expected key=value, found " + Quoted(line));
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // The stored keys are views into the caller's text, which stays in place while `text` itself
    // moves on.
    key_lines.emplace_back(key, line_number);
    if (key == "transport") {
      if (value == "builtin")
        s.transport = Transport::BuiltIn;
      else if (value == "tcp")
        s.transport = Transport::Tcp;
      else if (value == "unix")
        s.transport = Transport::Unix;
      else
        return damaged("expected transport builtin, tcp or unix, found " + Quoted(value));
    } else if (key == "host") {
      s.host = value;
    } else if (key == "port") {
      const auto port = base::ParseInteger<uint16_t>(value);
      if (!port) return damaged("expected a port number up to 65535, found " + Quoted(value));
      s.tcp_port = *port;
    } else if (key == "socket") {
      s.socket_path = value;
    } else if (key == "timeout") {
      const auto timeout = base::ParseInteger<uint32_t>(value);
      if (!timeout) return damaged("expected a time-out in milliseconds, found " + Quoted(value));
      s.timeout_ms = *timeout;
    } else if (key == "min_rate") {
      const auto rate = base::ParseInteger<uint32_t>(value);
      if (!rate) return damaged("expected a minimum rate in bytes per second, found " + Quoted(value));
      s.min_rate = *rate;
    } else if (key == "card0" || key == "card1") {
      // The comparison serves as the index: false is slot 0, true is slot 1.
      s.card_paths[key == "card1"] = UnquoteCardPath(value);
    } else if (key == "history") {
      const auto changes = base::ParseInteger<uint32_t>(value);
      if (!changes) return damaged("expected a number of changes, found " + Quoted(value));
      s.history_size = *changes;
    } else {
      return damaged(
          "expected a key transport, host, port, socket, timeout, min_rate, card0, card1 or history, found " +
          Quoted(key));
    }
  }
  if (const auto problem = FindProblem(s)) {
    for (auto at = key_lines.rbegin(); at != key_lines.rend(); ++at) {
      if (at->first == problem->key)
        return base::Error(base::ErrorCode::BadValue,
                           "line " + std::to_string(at->second) + ": " + problem->why);
    }
    return base::Error(base::ErrorCode::BadValue, problem->why);
  }
  return s;
}

std::optional<PortSettings> ParsePortSettings(std::string_view text) {
  auto read = ReadPortSettingsText(text);
  if (!read) return std::nullopt;
  return std::move(read).Value();
}

// Writes all the keys, defaults included, so a later change of a default does not alter a saved
// setup. It checks nothing itself; SavePortSettings validates before calling it.
std::string FormatPortSettings(const PortSettings& s) {
  return "# Port settings of the console link\n"
         "transport=" +
         std::string(TransportName(s.transport)) + "\n" + "host=" + s.host + "\n" +
         "port=" + std::to_string(s.tcp_port) + "\n" + "socket=" + s.socket_path + "\n" +
         "timeout=" + std::to_string(s.timeout_ms) + "\n" + "min_rate=" + std::to_string(s.min_rate) + "\n" +
         "card0=" + QuoteCardPath(s.card_paths[0]) + "\n" + "card1=" + QuoteCardPath(s.card_paths[1]) + "\n" +
         "history=" + std::to_string(s.history_size) + "\n";
}

std::string PortSettingsPath() {
  std::string base = EnvOr("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as with an unset variable.
  if (base.empty() || base.front() != '/') {
    // With HOME=/home/me and no usable XDG_CONFIG_HOME, the result is
    // /home/me/.config/consolesuite/comms.conf.
    const std::string home = EnvOr("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/consolesuite/comms.conf";
}

LoadedPortSettings LoadPortSettingsChecked(const std::string& path) {
  if (path.empty()) return {};
  struct stat info {};
  // Only a file that is not there at all stands for the defaults quietly.
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
  // Checked ahead of the read so that the message can give the actual size. Only a regular file
  // has a size to go by here; for anything else, and for a file that grows in between, the limit
  // passed to the read still applies.
  if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > MAX_SETTINGS_FILE) {
    return {PortSettings{},
            base::Error(base::ErrorCode::TooLarge,
                        path + ": a settings file holds at most " + std::to_string(MAX_SETTINGS_FILE) +
                            " bytes, this one has " + std::to_string(info.st_size))};
  }
  const auto file = base::ReadWholeFile(path, MAX_SETTINGS_FILE);
  if (!file) return {PortSettings{}, base::Error(base::ErrorCode::Io, file.Failure().Message())};
  auto read =
      ReadPortSettingsText(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!read) return {PortSettings{}, read.Failure().In(path)};
  return {std::move(read).Value(), std::nullopt};
}

PortSettings LoadPortSettings(const std::string& path) { return LoadPortSettingsChecked(path).settings; }

base::Status SavePortSettings(const PortSettings& settings, const std::string& path) {
  // Checked before anything touches the disk, so refused settings leave the present file and
  // folders as they are.
  if (const auto why = ValidatePortSettings(settings)) return base::Error(base::ErrorCode::BadValue, *why);
  if (path.empty())
    return base::Error(base::ErrorCode::NotFound,
                       "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  // Create the missing folders, each private to the user.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // The search starts past the root slash and cuts at each later one:
    // /home/me/.config/consolesuite/comms.conf gives /home, /home/me, /home/me/.config and
    // /home/me/.config/consolesuite, parents first. The file name has no slash after it and is
    // never made a folder. Folders that exist already answer EEXIST and keep their mode.
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return base::Error(base::ErrorCode::Io, "cannot create " + folder);
  }
  const std::string text = FormatPortSettings(settings);
  const base::Status saved =
      base::WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (!saved) return saved.Failure();
  return {};
}

std::string DescribePort(const PortSettings& s) {
  switch (s.transport) {
  case Transport::Tcp:
    return "tcp " + s.host + ":" + std::to_string(s.tcp_port);
  case Transport::Unix:
    return "unix socket " + s.socket_path;
  case Transport::BuiltIn:
    break;
  }
  return "built-in simulated cartridge";
}

} // namespace comms
