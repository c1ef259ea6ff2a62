// cartctl status: the first thing to run when a link misbehaves. Reports
// the port, the firmware version, each slot's card status and whether a
// PocketStation sits in it, and first, when the port settings file is
// damaged, where and why. Its report goes to standard output.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cartctl/app/commands.h"
#include "link/commands.h"
#include "link/comms.h"

namespace cartctl {
namespace {

using comms::CMD_CARD_STATUS;
using comms::CMD_LEAVE_SERVICE;
using comms::CMD_POCKET_QUERY;
using comms::CMD_SELECT_SERVICE;
using comms::CMD_VERSION;
using comms::SERVICE_CARD;

constexpr uint16_t OLDEST_VERSION = 0x35;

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

} // namespace

int RunStatus(Context& context) {
  comms::LinkRecord& link = context.link;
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
    std::printf("firmware: %s\n", comms::LinkFailureText(comms::LastFailure(link)));
    return 1;
  }
  std::printf("firmware: version %X.%02X (%s)%s\n", *version >> 8, *version & 0xFF, Hex4(*version).c_str(),
              *version < OLDEST_VERSION ? ", too old: the tools need 0.35 or later" : "");
  std::optional<uint8_t> answer, reply;
  if (comms::SendMarvexComm(link, CMD_SELECT_SERVICE)) answer = comms::SendByte(link, SERVICE_CARD);
  if (answer && *answer == 0) reply = comms::RecByte(link);
  if (!answer || (*answer == 0 && !reply)) {
    std::printf("card service: %s\n", comms::LinkFailureText(comms::LastFailure(link)));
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
      std::printf("slot %u: %s\n", slot, comms::LinkFailureText(comms::LastFailure(link)));
      return 1;
    }
    std::string line = DescribeCard(*status) + " (status " + Hex4(*status) + ")";
    std::optional<uint8_t> flag;
    std::optional<uint16_t> query_status;
    if (comms::SendMarvexComm(link, CMD_POCKET_QUERY) && comms::SendByte(link, slot)) {
      flag = comms::RecByte(link);
      if (flag) query_status = comms::RecWord(link);
    }
    // A query the link lost is a link failure: the line says why, and the
    // status says the link does not work.
    const bool query_lost = !flag || !query_status;
    if (query_lost)
      line += std::string(", PocketStation: ") + comms::LinkFailureText(comms::LastFailure(link));
    else if (*query_status >> 8)
      line += ", PocketStation: query failed (status " + Hex4(*query_status) + ")";
    else
      line += *flag ? ", PocketStation: yes" : ", PocketStation: no";
    // The built-in cartridge keeps the card of a slot in the file the user
    // named, or in the card reader on the serial device named: say which,
    // so that the user knows what a change will rewrite.
    const comms::PortSettings settings = comms::CurrentPortSettings(link);
    if (settings.transport == comms::Transport::BuiltIn && !settings.card_paths[slot].empty()) {
      std::error_code ignored;
      const bool device = std::filesystem::is_character_file(settings.card_paths[slot], ignored);
      line += (device ? ", card reader " : ", card file ") + settings.card_paths[slot];
    }
    std::printf("slot %u: %s\n", slot, line.c_str());
    if (query_lost) return 1;
  }
  comms::SendMarvexComm(link, CMD_LEAVE_SERVICE);
  return 0;
}

} // namespace cartctl
