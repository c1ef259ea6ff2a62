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

// Bits of the card status (CMD_CARD_STATUS) and change poll words.
inline constexpr uint16_t CARD_PRESENT = 0x0001;
inline constexpr uint16_t CARD_READY = 0x0002; // formatted: files can be listed
inline constexpr uint16_t CARD_REPLACED = 0x0004;
inline constexpr uint16_t CARD_INSERTED = 0x0040;
inline constexpr uint16_t CARD_REMOVED = 0x0080;
// The change poll bits that mean the card in the slot changed.
inline constexpr uint16_t CARD_CHANGED = CARD_REPLACED | CARD_INSERTED | CARD_REMOVED;

// Status words that end the other card commands: a non-zero high byte is
// a failure, and says which.
inline constexpr uint16_t STATUS_FAILED_MASK = 0xFF00;
inline constexpr uint16_t STATUS_OK = 0x0000;
inline constexpr uint16_t STATUS_NO_CARD = 0x0100;
inline constexpr uint16_t STATUS_BAD_ARGUMENT = 0x0200; // slot, file number or range
inline constexpr uint16_t STATUS_BAD_CHECKSUM = 0x0300;
inline constexpr uint16_t STATUS_NO_SPACE = 0x0400;
inline constexpr uint16_t STATUS_BAD_NAME = 0x0500; // empty or longer than the card holds
inline constexpr uint16_t STATUS_NAME_EXISTS = 0x0600;
inline constexpr uint16_t STATUS_NOT_FORMATTED = 0x0700;
inline constexpr uint16_t STATUS_BROKEN_FILE = 0x0800;
// The card file could not be written, or another program changed it and
// it cannot be read again (every command on the slot fails until it can).
inline constexpr uint16_t STATUS_STORAGE_FAILED = 0x0900;
inline constexpr uint16_t STATUS_NOT_POCKETSTATION = 0x0A00;
inline constexpr uint16_t STATUS_BAD_LENGTH = 0x0B00;

// Service 2, the frame grabber.
inline constexpr uint8_t CMD_READ_FRAME_AREA = 0x11;
inline constexpr uint8_t CMD_DISPLAY_MODE = 0x13;

// Service 6, the sound memory.
inline constexpr uint8_t CMD_READ_SOUND_MEMORY = 0x1E;

} // namespace comms
