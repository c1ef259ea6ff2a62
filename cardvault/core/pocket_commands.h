#pragma once

// The PocketStation functions of the card manager, each a complete link
// sequence over the PocketStation exchange, for the window and the
// command-line client alike.
//
// PocketStation exchange (card command 0x1E) for a request of N bytes:
// code, slot byte, N as a word; the N request bytes and their checksum
// word; then N reply bytes, the word that follows a block, and a status
// word. A status word with a non-zero high byte is a Refused error: the
// cartridge did not pass the request on (no card, not a PocketStation, a
// bad checksum), and the reply bytes mean nothing.
//
// Every function runs inside a LinkClaim that the caller holds for its
// whole run. A failing exchange is a link failure (CardSession clears
// `link ready` and `card listed`), except for ReadDisplay, whose caller
// decides (the screen viewer's polls fail quietly).

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_clock_request.h"
#include "cardvault/core/pocket_picture.h"
#include "link/commands.h"
#include "link/comms.h"

namespace cardvault {

using comms::CMD_POCKET_EXCHANGE;

// One exchange: the reply, as long as the request.
base::Result<std::vector<uint8_t>> PocketExchange(comms::LinkRecord& link, uint8_t slot,
                                                  std::span<const uint8_t> request);

// The 16384 bytes of the kernel ROM (128 exchanges of 128 bytes) into the
// file at `path`, replaced whole only once every byte has arrived; a failed
// dump leaves no new file and an existing one as it was. `bytes_read`
// (when given) counts the bytes read so far, for a progress display.
base::Status DumpKernelRom(CardSession& session, uint8_t slot, const std::string& path,
                           std::atomic<uint32_t>* bytes_read = nullptr);
// The same bytes, kept in memory (for the command-line client and tests).
base::Result<std::vector<uint8_t>> ReadKernelRom(CardSession& session, uint8_t slot,
                                                 std::atomic<uint32_t>* bytes_read = nullptr);

// The display picture now. Marks nothing on failure.
base::Result<DisplayPicture> ReadDisplay(comms::LinkRecord& link, uint8_t slot);

// Sets the PocketStation's clock to `now`.
base::Status SetPocketClock(CardSession& session, uint8_t slot, const LocalTime& now);

// The serial number (24 bits) the PocketStation reports.
base::Result<uint32_t> QuerySerialNumber(CardSession& session, uint8_t slot);

// Programs `serial_number` (0 to 16777215; the serial word gets 0x41 as its
// top byte): the three writes of SerialWriteRequests, then the run routine
// request. Each exchange runs only after the one before went through, so
// the routine runs only when all of it arrived.
base::Status RewriteSerialNumber(CardSession& session, uint8_t slot, uint32_t serial_number);

} // namespace cardvault
