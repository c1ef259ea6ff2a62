#pragma once

// Builds the console that the built-in transport and the `cartsim` server
// use: every service installed, state loaded from the files the user names
// or from the built-in content.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "cartsim/console.h"

namespace cartsim {

enum class FrameDepth : uint8_t { Bits15 = 0, Bits24 = 1 };

struct ConsoleOptions {
  uint16_t version = DEFAULT_FIRMWARE_VERSION;
  Faults faults;
  // Services to answer as unavailable or refused (by service number).
  std::array<ServiceState, 256> service_states = MakeAvailable();

  // Card files of slots 0 and 1, in any container cardfile/ reads; empty
  // means a freshly formatted card kept in memory. Changed cards are written
  // back in their container unless `cards_in_memory` is set.
  std::array<std::string, 2> card_paths;
  std::array<bool, 2> card_inserted = {true, true};
  bool cards_in_memory = false;
  // Told what went wrong when a card reader named as a slot's card fails
  // (the device, the frame and why); the PC hears only a status word.
  std::function<void(const std::string&)> reader_problem;
  // Slot holding a PocketStation, if any. Slot 1 by default, so that the
  // PocketStation functions work on the built-in cartridge too. A slot given
  // a card file holds a plain memory card (a user's emulator card is no
  // PocketStation) unless `pocketstation_over_card_file` asks for the
  // PocketStation there, its flash kept in that file.
  std::optional<uint8_t> pocketstation_slot = 1;
  bool pocketstation_over_card_file = false;
  // The PocketStation's state file (serial word and clock offset), read at
  // start when it exists and written after every change; empty: none.
  std::string pocket_state_path;

  // Picture shown in the frame buffer (BMP or binary PPM); empty means the
  // built-in test pattern.
  std::string picture_path;
  FrameDepth frame_depth = FrameDepth::Bits15;

  // Sound memory image (SBD file, exactly 524288 bytes); empty means the
  // built-in demo samples.
  std::string sound_path;

  static std::array<ServiceState, 256> MakeAvailable() {
    std::array<ServiceState, 256> states;
    states.fill(ServiceState::Available);
    return states;
  }
};

// The console, or an error naming the file that cannot be used.
base::Result<std::unique_ptr<Console>> BuildDefaultConsole(const ConsoleOptions& options);

} // namespace cartsim
