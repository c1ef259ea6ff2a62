#pragma once

// libcomms: the link between a program and the console's cartridge.
//
// A program owns one LinkRecord for its whole run and passes it first to
// every call. Start-up: store the setting bytes, ReadRegComms(record, 0),
// SetCommsPort(record). A command is SendMarvexComm with its code, then the
// command's arguments (Send*) and replies (Rec*), in the order the command
// defines. Every call reports success or failure; after a failure the
// command is over and the next SendMarvexComm starts cleanly.
//
// Waits: every wait for the cartridge lasts at most `timeout` milliseconds
// (0 means the saved setting). A block transfer (SendBlock, RecBlock) also
// keeps a minimum pace, so that a cartridge that answers a byte now and then
// cannot stretch it out for hours: after two time-outs' worth of grace it
// must have moved at least `min_rate` bytes per second since its start, or
// it fails as TooSlow; a block of n bytes is thus over within
// 2 x timeout + n / min_rate (link/transfer_pace.h). A block transfer fails
// within a few milliseconds once a cancel flag is non-zero. SendMarvexComm clears both
// cancel flags: a cancel belongs to the command under way.
//
// Threads: one operation at a time per record, guarded by the program with
// the busy marker (claimed by compare-and-swap from 0; link/link_claim.h);
// the calls of this library never read or write the marker. Other threads may
// read the progress counters and set the cancel flags at any time.
// DialogBoxComms may run during a transfer: new settings take effect at the
// next SendMarvexComm.
//
// Multi-byte values travel little-endian.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/comms_api.h"
#include "link/link_failure.h"
#include "link/port_settings.h"

namespace comms {

class LinkPort; // the open transport, owned by the record

struct COMMS_API LinkRecord {
  LinkRecord();
  ~LinkRecord();
  LinkRecord(const LinkRecord&) = delete;
  LinkRecord& operator=(const LinkRecord&) = delete;

  std::atomic<uint32_t> busy{0};           // set and cleared by the program (LinkClaim)
  std::atomic<uint32_t> waiting{0};        // commands waiting for the link; polls stand aside
  std::atomic<uint32_t> progress_total{0}; // bytes of the block under way
  std::atomic<uint32_t> progress_done{0};  // bytes moved so far
  uint32_t timeout = 0;                    // milliseconds per wait; 0 = saved setting
  uint32_t min_rate = 0;                   // bytes per second a block keeps up; 0 = saved setting
  uint32_t checksum = 0;                   // SendBlock adds each sent byte; low 16 bits used
  std::atomic<uint8_t> cancel[2] = {0, 0}; // non-zero: fail the transfer under way
  uint8_t settings[3] = {0, 0, 0};         // stored by the program; carried, not interpreted

  std::unique_ptr<LinkPort> port; // the library's own
};

// Loads the saved port settings into the record (the second argument is
// reserved and must be 0). A missing or damaged file loads the defaults,
// which is still a success; SettingsDamage then says why a damaged file
// could not be used, so that the program can tell the user.
COMMS_API bool ReadRegComms(LinkRecord& link, int reserved);
// Opens the port of the loaded settings (the built-in cartridge when none
// were loaded). False when the cartridge cannot be reached now; the next
// SendMarvexComm tries again.
COMMS_API bool SetCommsPort(LinkRecord& link);
// Closes the port.
COMMS_API bool RestoreCommsPort(LinkRecord& link);
// The modal "Setting Port" dialog, DialogBoxComms, is in
// link/dialog/port_dialog.h (library comms_dialog), so that this library
// loads no window system.

// Starts command `code`: the cartridge has taken it when this returns true.
COMMS_API bool SendMarvexComm(LinkRecord& link, uint8_t code);
// Sends one byte; the result is the byte the cartridge answers.
COMMS_API std::optional<uint8_t> SendByte(LinkRecord& link, uint8_t value);
COMMS_API bool SendWord(LinkRecord& link, uint16_t value);
COMMS_API bool SendDWord(LinkRecord& link, uint32_t value);
// Sends the block in pieces, adding every byte into `checksum` and advancing
// the progress counters.
COMMS_API bool SendBlock(LinkRecord& link, std::span<const uint8_t> block);
// Fills the whole buffer, advancing the progress counters. Never writes past
// the buffer; on failure its content is unspecified.
COMMS_API bool RecBlock(LinkRecord& link, std::span<uint8_t> buffer);
COMMS_API std::optional<uint8_t> RecByte(LinkRecord& link);
COMMS_API std::optional<uint16_t> RecWord(LinkRecord& link);
COMMS_API std::optional<uint32_t> RecDWord(LinkRecord& link);
// The word that answers a write of `written` bytes (a status word): the
// cartridge may still be storing them where they go (a card in a USB
// reader takes its frames at the reader's pace), so the wait for it lasts
// the time-out and as long again as `written` bytes take at the minimum
// rate (1024 bytes per second when the setting asks for no minimum).
// Nothing changes on the wire.
COMMS_API std::optional<uint16_t> RecWordAfterWrite(LinkRecord& link, uint64_t written);

// Settings of the record: what ReadRegComms loaded, or the defaults.
COMMS_API PortSettings CurrentPortSettings(const LinkRecord& link);
// Uses `settings` from the next SendMarvexComm on (or SetCommsPort) without
// saving them; the port dialog saves with SavePortSettings and then calls this.
COMMS_API void UsePortSettings(LinkRecord& link, const PortSettings& settings);
// Why the settings file that ReadRegComms read could not be used (its path,
// the line and what is wrong there), so that the defaults stand in for it;
// nothing for a good or missing file, and nothing once UsePortSettings has
// put other settings in their place.
COMMS_API std::optional<base::Error> SettingsDamage(const LinkRecord& link);
// Why the port could not be opened last time, for people; empty when it could.
COMMS_API std::string PortError(const LinkRecord& link);

// Why the last failing call failed.
COMMS_API LinkFailure LastFailure(const LinkRecord& link);

} // namespace comms
