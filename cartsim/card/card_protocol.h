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

// Card status bits and status words.
using comms::CARD_INSERTED;
using comms::CARD_PRESENT;
using comms::CARD_READY;
using comms::CARD_REMOVED;
using comms::CARD_REPLACED;
using comms::STATUS_BAD_ARGUMENT;
using comms::STATUS_BAD_CHECKSUM;
using comms::STATUS_BAD_LENGTH;
using comms::STATUS_BAD_NAME;
using comms::STATUS_BROKEN_FILE;
using comms::STATUS_NAME_EXISTS;
using comms::STATUS_NO_CARD;
using comms::STATUS_NO_SPACE;
using comms::STATUS_NOT_FORMATTED;
using comms::STATUS_NOT_POCKETSTATION;
using comms::STATUS_OK;
// The card file could not be written (the change is undone; the low byte
// says why: comms::StorageFailure), or another program changed it and it
// cannot be read again (0x0900; every command on the slot fails until it
// can).
using comms::STATUS_STORAGE_FAILED;

// The link's block checksum: the 16-bit sum of the bytes.
inline uint16_t BlockChecksum(std::span<const uint8_t> bytes) {
  return comms::protocol::AddToChecksum(0, bytes.data(), bytes.size());
}

} // namespace cartsim
