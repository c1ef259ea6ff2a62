#include "cartctl/app/link_setup.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/integer_text.h"
#include "link/builtin_console.h"

namespace cartctl {
namespace {

base::Error BadPort(const std::string& text) {
  return base::Error(base::ErrorCode::BadValue,
                     "--port: expected builtin, tcp:HOST:PORT or unix:PATH, found \"" + text + "\"");
}

// The digits of a TCP port as this command has always taken them: blanks
// and one '+' may come first; a '-' is refused.
std::string_view PortDigits(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  return text;
}

base::Result<comms::PortSettings> ParsePort(const std::string& text, comms::PortSettings s) {
  if (text == "builtin") {
    s.transport = comms::Transport::BuiltIn;
  } else if (text.rfind("tcp:", 0) == 0) {
    const size_t colon = text.rfind(':');
    if (colon <= 4) return BadPort(text);
    s.transport = comms::Transport::Tcp;
    s.host = text.substr(4, colon - 4);
    const auto port = base::ParseInteger<uint16_t>(PortDigits(std::string_view(text).substr(colon + 1)));
    if (!port || *port == 0) return BadPort(text);
    s.tcp_port = *port;
  } else if (text.rfind("unix:", 0) == 0) {
    s.transport = comms::Transport::Unix;
    s.socket_path = text.substr(5);
  } else {
    return BadPort(text);
  }
  if (comms::ValidatePortSettings(s)) return BadPort(text);
  return s;
}

} // namespace

base::Status SetUpLink(Context& context) {
  comms::LinkRecord& link = context.link;
  const Invocation& inv = context.invocation;
  link.settings[0] = 2;
  comms::ReadRegComms(link, 0);
  const std::optional<base::Error> damage = comms::SettingsDamage(link);
  comms::PortSettings settings = comms::CurrentPortSettings(link);
  if (inv.port) {
    auto parsed = ParsePort(*inv.port, settings);
    if (!parsed) return parsed.Failure();
    settings = *parsed;
  }
  if (inv.timeout_ms) {
    settings.timeout_ms = *inv.timeout_ms;
    if (comms::ValidatePortSettings(settings))
      return base::Error(base::ErrorCode::BadValue,
                         "--timeout: expected a time-out the link accepts, found " +
                             std::to_string(*inv.timeout_ms));
  }
  if (inv.min_rate) settings.min_rate = *inv.min_rate;
  if (!inv.card_files[0].empty() || !inv.card_files[1].empty()) {
    if (settings.transport != comms::Transport::BuiltIn)
      return base::Error(base::ErrorCode::BadValue, "--card0/--card1: only for the built-in cartridge");
    for (size_t slot = 0; slot < 2; ++slot)
      if (!inv.card_files[slot].empty()) settings.card_paths[slot] = inv.card_files[slot];
  }
  if (damage) {
    // The defaults stand in for the file; they may be another port than the
    // one it was meant to name, so only a port named here is used.
    const std::string told = "the port settings file is damaged: " + damage->Message();
    if (inv.port || !inv.card_files[0].empty() || !inv.card_files[1].empty()) {
      std::fprintf(stderr, "cartctl: %s; using the port on the command line, %s\n", told.c_str(),
                   comms::DescribePort(settings).c_str());
    } else {
      context.port_unknown = base::Error(
          base::ErrorCode::Link,
          told + "; name the port with --port (builtin, tcp:HOST:PORT or unix:PATH) or mend the file");
    }
  }
  comms::UsePortSettings(link, settings);
  if (settings.transport == comms::Transport::BuiltIn &&
      (!settings.card_paths[0].empty() || !settings.card_paths[1].empty())) {
    // Built here rather than at the first command, so that a card file that
    // cannot be used is named as a local file's failure.
    auto console = comms::MakeBuiltInConsole(
        settings, [](const std::string& problem) { std::fprintf(stderr, "cartctl: %s\n", problem.c_str()); });
    if (!console) return base::Error(base::ErrorCode::Io, console.Failure().Message());
    comms::AttachConsole(link, std::move(*console));
  }
  return {};
}

} // namespace cartctl
