#pragma once

// Command codes (SendMarvexComm) and service numbers of the console's
// cartridge firmware: the one list that the tools and the simulated
// cartridge (cartsim) both include. What each command exchanges is
// described where it is served (cartsim/firmware.h, cartsim/card/
// card_protocol.h, cartsim/frame_service.h, cartsim/sound_service.h).

#include <cstdint>

namespace comms {

// Firmware commands, answered whatever service is selected.
inline constexpr uint8_t CMD_SELECT_SERVICE = 0x01; // service number (SendByte) -> 0, then a reply byte
inline constexpr uint8_t CMD_LEAVE_SERVICE = 0x02;
inline constexpr uint8_t CMD_VERSION = 0x0F; // -> version word (0x0040: 0.40)
// Codes from here on belong to the selected service.
inline constexpr uint8_t FIRST_SERVICE_CODE = 0x11;

// Service numbers of CMD_SELECT_SERVICE.
inline constexpr uint8_t SERVICE_CARD = 1;
inline constexpr uint8_t SERVICE_FRAME = 2;
inline constexpr uint8_t SERVICE_SOUND = 6;

// Service 1, the card manager.
inline constexpr uint8_t CMD_CARD_STATUS = 0x11;
inline constexpr uint8_t CMD_CARD_CHANGE_POLL = 0x13;
inline constexpr uint8_t CMD_READ_CARD_MEMORY = 0x14;
inline constexpr uint8_t CMD_WRITE_CARD_MEMORY = 0x15;
inline constexpr uint8_t CMD_END_CARD_WRITE = 0x16;
inline constexpr uint8_t CMD_READ_FILE = 0x18;
inline constexpr uint8_t CMD_WRITE_FILE = 0x19;
inline constexpr uint8_t CMD_DELETE_FILE = 0x1A;
inline constexpr uint8_t CMD_READ_DIRECTORY = 0x1C;
inline constexpr uint8_t CMD_POCKET_EXCHANGE = 0x1E;
inline constexpr uint8_t CMD_POCKET_QUERY = 0x1F;

// Service 2, the frame grabber.
inline constexpr uint8_t CMD_READ_FRAME_AREA = 0x11;
inline constexpr uint8_t CMD_DISPLAY_MODE = 0x13;

// Service 6, the sound memory.
inline constexpr uint8_t CMD_READ_SOUND_MEMORY = 0x1E;

} // namespace comms
