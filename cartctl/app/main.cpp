// cartctl: checks the link to the console, the first thing to run when a
// link misbehaves.
//
//   cartctl status [--port builtin|tcp:HOST:PORT|unix:PATH] [--timeout MS]
//   cartctl pocket-serial [NUMBER] | pocket-clock | pocket-rom FILE
//           [--slot 0|1] [--port ...] [--timeout MS]   (see pocket.h)
//
// Reports the port, the firmware version, each slot's card status and
// whether a PocketStation sits in it, and first, when the port settings file
// is damaged, where and why. Exit status: 0 the link works, 1 it does not,
// 2 bad command line.

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/integer_text.h"
#include "cartctl/app/pocket.h"
#include "link/commands.h"
#include "link/comms.h"

namespace {

using comms::CMD_CARD_STATUS;
using comms::CMD_LEAVE_SERVICE;
using comms::CMD_POCKET_QUERY;
using comms::CMD_SELECT_SERVICE;
using comms::CMD_VERSION;
using comms::SERVICE_CARD;

constexpr uint16_t OLDEST_VERSION = 0x35;

const char* const USAGE = "usage: cartctl status [--port builtin|tcp:HOST:PORT|unix:PATH] [--timeout MS]\n"
                          "       cartctl pocket-serial [NUMBER] | pocket-clock | pocket-rom FILE [--slot "
                          "0|1] [--port ...] [--timeout MS]\n";
// What a failed link call means, for people.
const char* Failure(const comms::LinkRecord& link) {
  switch (comms::LastFailure(link)) {
  case comms::LinkFailure::TimedOut:
    return "no answer from the cartridge within the time-out";
  case comms::LinkFailure::Dropped:
    return "the connection to the cartridge broke";
  case comms::LinkFailure::Protocol:
    return "the other end does not speak the cartridge protocol";
  case comms::LinkFailure::NotOpen:
    return "the port is not open";
  case comms::LinkFailure::Cancelled:
  case comms::LinkFailure::None:
    break;
  }
  return "link failure";
}

// The digits of a TCP port as this command has always taken them: blanks
// and one '+' may come first. A '-' is refused outright (it used to wrap
// round to a huge number and be refused for that).
std::string_view PortDigits(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  return text;
}

std::optional<comms::PortSettings> ParsePort(const std::string& port_text, comms::PortSettings s) {
  if (port_text == "builtin") {
    s.transport = comms::Transport::BuiltIn;
  } else if (port_text.rfind("tcp:", 0) == 0) {
    const size_t colon = port_text.rfind(':');
    if (colon <= 4) return std::nullopt;
    s.transport = comms::Transport::Tcp;
    s.host = port_text.substr(4, colon - 4);
    const base::Result<uint16_t> port = base::ParseInteger<uint16_t>(PortDigits(port_text.substr(colon + 1)));
    if (!port || *port == 0) return std::nullopt;
    s.tcp_port = *port;
  } else if (port_text.rfind("unix:", 0) == 0) {
    s.transport = comms::Transport::Unix;
    s.socket_path = port_text.substr(5);
  } else {
    return std::nullopt;
  }
  if (comms::ValidatePortSettings(s)) return std::nullopt;
  return s;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string DescribeCard(uint16_t status) {
  if (status >> 8) return "error";
  if (!(status & 1)) return "no card";
  return (status & 2) ? "card present" : "card present, not usable";
}

int Status(comms::LinkRecord& link) {
  // A damaged settings file leaves the link on the defaults; say so first,
  // as it is why the port may not be the one the user saved.
  if (const auto damage = comms::LoadPortSettingsChecked().damage) {
    std::printf("settings: damaged file, the defaults stand in for it: %s\n", damage->Message().c_str());
  }
  std::printf("port: %s\n", comms::DescribePort(comms::CurrentPortSettings(link)).c_str());
  if (!comms::SetCommsPort(link)) {
    std::printf("link: cannot open the port: %s\n", comms::PortError(link).c_str());
    return 1;
  }
  std::optional<uint16_t> version;
  if (comms::SendMarvexComm(link, CMD_VERSION)) version = comms::RecWord(link);
  if (!version) {
    std::printf("firmware: %s\n", Failure(link));
    return 1;
  }
  std::printf("firmware: version %X.%02X (%s)%s\n", *version >> 8, *version & 0xFF, Hex4(*version).c_str(),
              *version < OLDEST_VERSION ? ", too old: the tools need 0.35 or later" : "");
  std::optional<uint8_t> answer, reply;
  if (comms::SendMarvexComm(link, CMD_SELECT_SERVICE)) answer = comms::SendByte(link, SERVICE_CARD);
  if (answer && *answer == 0) reply = comms::RecByte(link);
  if (!answer || (*answer == 0 && !reply)) {
    std::printf("card service: %s\n", Failure(link));
    return 1;
  }
  if (*answer != 0 || *reply != 0) {
    std::printf("card service: %s\n", *answer != 0 ? "not available" : "refused");
    return 0;
  }
  for (uint8_t slot = 0; slot < 2; ++slot) {
    std::optional<uint16_t> status;
    if (comms::SendMarvexComm(link, CMD_CARD_STATUS) && comms::SendByte(link, slot))
      status = comms::RecWord(link);
    if (!status) {
      std::printf("slot %u: %s\n", slot, Failure(link));
      return 1;
    }
    std::string line = DescribeCard(*status) + " (status " + Hex4(*status) + ")";
    std::optional<uint8_t> flag;
    std::optional<uint16_t> query_status;
    if (comms::SendMarvexComm(link, CMD_POCKET_QUERY) && comms::SendByte(link, slot)) {
      flag = comms::RecByte(link);
      if (flag) query_status = comms::RecWord(link);
    }
    if (!flag || !query_status)
      line += std::string(", PocketStation: ") + Failure(link);
    else if (*query_status >> 8)
      line += ", PocketStation: query failed (status " + Hex4(*query_status) + ")";
    else
      line += *flag ? ", PocketStation: yes" : ", PocketStation: no";
    std::printf("slot %u: %s\n", slot, line.c_str());
  }
  comms::SendMarvexComm(link, CMD_LEAVE_SERVICE);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  comms::LinkRecord link;
  link.settings[0] = 2;
  comms::ReadRegComms(link, 0);
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command != "status" && !cartctl::IsPocketCommand(command)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  uint8_t slot = 1;
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    std::optional<comms::PortSettings> port;
    if (a == "--slot" && i + 1 < argc && cartctl::IsPocketCommand(command)) {
      const std::string v = argv[++i];
      if (v != "0" && v != "1") {
        std::fputs(USAGE, stderr);
        return 2;
      }
      slot = static_cast<uint8_t>(v == "1");
      continue;
    }
    if (a.rfind("--", 0) != 0 && cartctl::IsPocketCommand(command)) {
      words.push_back(a);
      continue;
    }
    if (a == "--port" && i + 1 < argc) {
      port = ParsePort(argv[++i], comms::CurrentPortSettings(link));
    } else if (a == "--timeout" && i + 1 < argc) {
      port = comms::CurrentPortSettings(link);
      const base::Result<uint32_t> timeout = base::ParseInteger<uint32_t>(argv[++i]);
      if (timeout) port->timeout_ms = *timeout;
      if (!timeout || comms::ValidatePortSettings(*port)) port.reset();
    }
    if (!port) {
      std::fputs(USAGE, stderr);
      return 2;
    }
    comms::UsePortSettings(link, *port);
  }
  const int rc = command == "status" ? Status(link) : cartctl::RunPocketCommand(link, command, slot, words);
  comms::RestoreCommsPort(link);
  return rc;
}
