#pragma once

// Service 1, the card manager: command codes and status words.
//
// Every command sends the slot (0 or 1) with SendByte right after the code;
// each byte the PC sends with SendByte is answered with 0. Blocks the PC
// sends are followed by their checksum (SendWord): the 16-bit sum of the
// block's bytes. Blocks the cartridge sends are followed by a word with the
// same sum, which the PC need not examine.
//
//   0x11 card status         -> status word (CARD_* bits; error bits only
//                               with CARD_PRESENT, for a card file that
//                               cannot be read: STATUS_STORAGE_FAILED)
//   0x13 change poll         -> status word: CARD_PRESENT/CARD_READY and,
//                               once after the event, CARD_INSERTED,
//                               CARD_REMOVED or CARD_REPLACED
//   0x14 read card memory    start frame (word), byte count (dword)
//                            -> the bytes, checksum word, status word
//   0x15 write card memory   start frame (word), byte count (dword), the
//                            bytes, checksum word -> status word
//   0x16 end card write      -> status word (the image file is written)
//   0x18 read file           file number (byte) -> block count n (byte);
//                            if n > 0: n x 8192 bytes, checksum word;
//                            then status word
//   0x19 write file          name bytes one by one up to and with the NUL,
//                            data length (dword) -> block count n (byte, 0
//                            when refused); the PC then sends n x 8192 bytes
//                            and their checksum -> status word
//   0x1A delete file         file number (byte) -> status word
//   0x1C read directory      -> count n (signed word); if n != 0: n x 128
//                            bytes of directory records, checksum word;
//                            then status word
//   0x1E PocketStation       request length N (word), N bytes, checksum
//        exchange            word -> N reply bytes, checksum word, status word
//   0x1F PocketStation query -> flag byte (1: a PocketStation), status word
//
// File numbers are positions in directory order (MemoryCard::Files). A
// range that runs past the card is refused with BAD_ARGUMENT after the
// command's bytes have been taken (read card memory answers zeros for it);
// a byte count above the card's size is refused at once, sending nothing.

#include <cstdint>
#include <span>

#include "link/commands.h"
#include "link/protocol.h"
#include "link/storage_failure.h"

namespace cartsim {

using comms::CMD_CARD_CHANGE_POLL;
using comms::CMD_CARD_STATUS;
using comms::CMD_DELETE_FILE;
using comms::CMD_END_CARD_WRITE;
using comms::CMD_POCKET_EXCHANGE;
using comms::CMD_POCKET_QUERY;
using comms::CMD_READ_CARD_MEMORY;
using comms::CMD_READ_DIRECTORY;
using comms::CMD_READ_FILE;
using comms::CMD_WRITE_CARD_MEMORY;
using comms::CMD_WRITE_FILE;

// Card status and change poll bits.
inline constexpr uint16_t CARD_PRESENT = 0x0001;
inline constexpr uint16_t CARD_READY = 0x0002; // formatted: files can be listed
inline constexpr uint16_t CARD_REPLACED = 0x0004;
inline constexpr uint16_t CARD_INSERTED = 0x0040;
inline constexpr uint16_t CARD_REMOVED = 0x0080;

// Status words of the other commands: a non-zero high byte is a failure.
inline constexpr uint16_t STATUS_OK = 0x0000;
inline constexpr uint16_t STATUS_NO_CARD = 0x0100;
inline constexpr uint16_t STATUS_BAD_ARGUMENT = 0x0200; // slot, file number or range
inline constexpr uint16_t STATUS_BAD_CHECKSUM = 0x0300;
inline constexpr uint16_t STATUS_NO_SPACE = 0x0400;
inline constexpr uint16_t STATUS_BAD_NAME = 0x0500; // empty or longer than 20 characters
inline constexpr uint16_t STATUS_NAME_EXISTS = 0x0600;
inline constexpr uint16_t STATUS_NOT_FORMATTED = 0x0700;
inline constexpr uint16_t STATUS_BROKEN_FILE = 0x0800;
// The card file could not be written (the change is undone; the low byte
// says why: comms::StorageFailure), or another program changed it and it
// cannot be read again (0x0900; every command on the slot fails until it
// can).
inline constexpr uint16_t STATUS_STORAGE_FAILED = comms::STORAGE_FAILED;
inline constexpr uint16_t STATUS_NOT_POCKETSTATION = 0x0A00;
inline constexpr uint16_t STATUS_BAD_LENGTH = 0x0B00;

// The link's block checksum: the 16-bit sum of the bytes.
inline uint16_t BlockChecksum(std::span<const uint8_t> bytes) {
  return comms::protocol::AddToChecksum(0, bytes.data(), bytes.size());
}

} // namespace cartsim
