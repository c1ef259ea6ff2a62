#pragma once

// The simulated console with its cartridge: the installed services, the
// firmware version and the faults it shows on demand.
//
// One Console serves any number of connections (sessions); each session
// runs its commands with the console's mutex held, and lets go of it while
// it waits for its PC (see cartsim/session.h). Code outside a session
// (tests, the server's set-up) changes the public fields only while holding
// Mutex() once sessions may be running.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "cartsim/service.h"

namespace cartsim {

// Firmware version answered by command 0x0F: 0x40 means version 0.40. The
// programs need at least 0x35.
inline constexpr uint16_t DEFAULT_FIRMWARE_VERSION = 0x0040;

// How a service answers command 0x01.
enum class ServiceState : uint8_t {
  Available,   // SendByte answered 0, then reply byte 0
  Unavailable, // SendByte answered 1 (nothing usable follows)
  Refused,     // SendByte answered 0, then reply byte 1
};

// Faults on demand. Defaults mean a healthy cartridge.
struct Faults {
  // The cartridge takes every byte and answers nothing: every wait of the PC
  // ends in its time-out.
  bool no_answer = false;
  // Non-zero: each connection is closed once the cartridge has sent this many
  // data bytes (answers and received bytes) to the PC.
  uint32_t drop_after = 0;
  // Non-zero: the cartridge sends at most this many data bytes per second,
  // as a slow cable would, so that progress bars and cancels can be seen.
  uint32_t bytes_per_second = 0;
  // Non-zero: commands that end with a status word answer this word instead.
  uint16_t error_status = 0;
  // Non-zero: error_status replaces the status word of this card command
  // alone (a directory read that fails after a good card status).
  uint8_t error_status_command = 0;
  // Every block checksum sent by the PC counts as wrong.
  bool bad_checksum = false;
  // The display mode query reports a display far larger than the frame
  // buffer (0xFFFF x 0xFFFF, 24-bit).
  bool huge_display = false;
  // Hostile counts of the card service: a directory count to report instead
  // of the real one (more than 15, or negative), and a read-file block count
  // (above 15).
  std::optional<int16_t> directory_count;
  std::optional<uint8_t> read_file_count;
  // A write-file block count to ask the PC for instead of the file's own;
  // the cartridge then takes that many blocks and refuses the file.
  std::optional<uint8_t> write_file_count;
};

class Console {
public:
  Console() { m_states.fill(ServiceState::Unavailable); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Installs (or replaces) service `number` and makes it available.
  void Install(uint8_t number, std::unique_ptr<Service> service);
  // Null when nothing is installed under `number`.
  Service* Find(uint8_t number) const;
  // A service that is not installed always answers as unavailable.
  void SetServiceState(uint8_t number, ServiceState state);
  ServiceState StateOf(uint8_t number) const;

  std::mutex& Mutex() { return m_mutex; }

  uint16_t version = DEFAULT_FIRMWARE_VERSION;
  Faults faults;
  // Longest wait of a firmware routine for the PC's next bytes, in
  // milliseconds; a routine whose wait runs out ends its command.
  uint32_t firmware_timeout_ms = 10000;

private:
  std::array<std::unique_ptr<Service>, 256> m_services;
  std::array<ServiceState, 256> m_states;
  std::mutex m_mutex;
};

} // namespace cartsim
