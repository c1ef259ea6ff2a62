#pragma once

// The requests the PC passes to a PocketStation through the cartridge's
// PocketStation exchange, and what it reads from the replies. A request of
// N bytes brings N reply bytes back. Offsets are bytes from the start;
// multi-byte values are little-endian; bytes not named are filler (zero).
//
//   read memory   265  0: 0x5B  1: 0x01  2: 0x00  3-6: address  7: 0x80
//                      (128 bytes)  8: 0x00  9-12: 01 00 00 00
//                      reply 9-136: the 128 bytes found at the address
//   write memory  265  0: 0x5C  1: 0x01  2: 0x00  3-6: address  7: 0x80
//   (128 bytes)        8: 0x06  9-136: the data
//   write memory   17  as above with 7: 0x04  9-12: the data
//   (4 bytes)
//   set clock      12  0: 0x5C  1-3: 0  4-7: date  8-11: time (BCD,
//                      pocket_clock_request.h)
//   query          20  0: 0x5A  reply 8-10: the serial number (24 bits)
//   run routine     6  0: 0x5D  runs the routine whose entry point is the
//                      word at PocketStation address 0x104
//
// PocketStation memory the functions use: kernel ROM, 16384 bytes from
// 0x04000000; display, 128 bytes at 0x0D000100 (pocket_picture.h); the
// serial routine's place in RAM, 0x600 to 0x6FF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace cardvault {

inline constexpr uint8_t POCKET_QUERY = 0x5A;
inline constexpr uint8_t POCKET_READ_MEMORY = 0x5B;
inline constexpr uint8_t POCKET_WRITE = 0x5C;
inline constexpr uint8_t POCKET_RUN_ROUTINE = 0x5D;

inline constexpr size_t MEMORY_REQUEST_SIZE = 265;
inline constexpr size_t WORD_WRITE_REQUEST_SIZE = 17;
inline constexpr size_t CLOCK_REQUEST_SIZE = 12;
inline constexpr size_t QUERY_REQUEST_SIZE = 20;
inline constexpr size_t RUN_REQUEST_SIZE = 6;

inline constexpr size_t POCKET_CHUNK = 128;      // bytes one memory request moves
inline constexpr size_t REPLY_DATA_OFFSET = 9;   // read memory: where the bytes start
inline constexpr size_t REPLY_SERIAL_OFFSET = 8; // query: the serial number

inline constexpr uint32_t KERNEL_ROM_ADDRESS = 0x04000000;
inline constexpr size_t KERNEL_ROM_BYTES = 16384;
inline constexpr uint32_t DISPLAY_ADDRESS = 0x0D000100;

// The serial routine's place: its data word, its entry point, the end of
// what it may use, and the word that points at the routine to run.
inline constexpr uint32_t ROUTINE_DATA_ADDRESS = 0x600;
inline constexpr uint32_t ROUTINE_ENTRY_ADDRESS = 0x604;
inline constexpr uint32_t ROUTINE_LAST_ADDRESS = 0x6FF;
inline constexpr uint32_t ENTRY_POINTER_ADDRESS = 0x104;

// A new serial word: the serial number's 24 bits under this top byte.
inline constexpr uint32_t SERIAL_TOP_BYTE = 0x41000000;
inline constexpr uint32_t MAX_SERIAL_NUMBER = 0xFFFFFF;

using PocketChunk = std::array<uint8_t, POCKET_CHUNK>;

std::vector<uint8_t> ReadMemoryRequest(uint32_t address);
std::vector<uint8_t> WriteMemoryRequest(uint32_t address, const PocketChunk& data);
std::vector<uint8_t> WriteWordRequest(uint32_t address, uint32_t value);
std::vector<uint8_t> QueryRequest();
std::vector<uint8_t> RunRoutineRequest();

// The 128 bytes of a read memory reply; a reply too short to hold them is
// a Link error.
base::Result<PocketChunk> ReadMemoryData(std::span<const uint8_t> reply);
// The serial number (24 bits) of a query reply, or a Link error.
base::Result<uint32_t> QuerySerialNumber(std::span<const uint8_t> reply);

// A serial number as a user types it: decimal digits (blanks around them
// allowed) for a number from 0 to 16777215. Anything else is a BadValue
// error naming what was found, so that a slip of the keyboard never
// programs a serial number nobody meant.
base::Result<uint32_t> ParseSerialNumber(std::string_view text);
inline uint32_t SerialWord(uint32_t serial_number) {
  return SERIAL_TOP_BYTE | (serial_number & MAX_SERIAL_NUMBER);
}

// The serial routine's code (from the entry point at 0x604 on), assembled
// from device/serial_routine.s at build time.
std::span<const uint8_t> SerialRoutineCode();

// The three writes a serial rewrite makes before it runs the routine, in
// order: 128 bytes at 0x600 (the serial word, then the routine's first 124
// bytes), 128 bytes at 0x680 (the rest, zero-padded), and the entry point
// 0x604 as the word at 0x104.
std::array<std::vector<uint8_t>, 3> SerialWriteRequests(uint32_t serial_word);

} // namespace cardvault
