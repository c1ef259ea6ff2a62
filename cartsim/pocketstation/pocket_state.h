#pragma once

// The state a PocketStation keeps between runs of the simulated cartridge:
// its serial word and how far its clock is from the host's wall clock.
//
// State file, 16 bytes, little-endian:
//   0-3   "PKST"
//   4-7   serial word (top byte 0x41 on a programmed device)
//   8-15  clock offset: the device clock minus the host's wall clock, in
//         seconds (signed; at most 400 years either way)
// Written whole through a temporary file renamed into place.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace cartsim {

inline constexpr size_t POCKET_STATE_SIZE = 16;
inline constexpr int64_t MAX_CLOCK_OFFSET = int64_t{400} * 366 * 86400;

struct PocketState {
  uint32_t serial_word = 0;
  int64_t clock_offset = 0;
  bool operator==(const PocketState&) const = default;
};

std::vector<uint8_t> EncodePocketState(const PocketState& state);
base::Result<PocketState> DecodePocketState(std::span<const uint8_t> bytes);

// Seconds since 1970-01-01 00:00:00 UTC on the host's wall clock.
int64_t WallClockSeconds();

} // namespace cartsim
