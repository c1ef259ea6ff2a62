#pragma once

// Saves that were deleted but are still on the card: a delete marks a
// file's directory frames 0xA1-0xA3 and leaves its blocks as they were,
// until a new file takes them. Found and brought back from the directory
// frames (directory_frames.h) alone; the session sends the result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace cardvault {

// Why a deleted save cannot be brought back.
enum class RestoreObstacle : uint8_t {
  None,
  BlockReused,    // one of its blocks belongs to a save on the card now (or is free again)
  ChainBroken,    // its chain points outside the card, loops, or ends short of its size
  NameTaken,      // a save on the card has its name
  NoRoom,         // its block count does not fit its size (zero or above 15)
};

struct DeletedSave {
  uint8_t first_block = 0;     // data block 0-14 of its first frame
  std::string name;            // the name its first frame keeps
  uint32_t size = 0;           // the size its first frame keeps, in bytes
  std::vector<uint8_t> blocks; // the chain as far as it could be followed, first block first
  std::vector<uint8_t> frame;  // its first directory frame as read (128 bytes)
  RestoreObstacle obstacle = RestoreObstacle::None;

  bool Restorable() const { return obstacle == RestoreObstacle::None; }
  uint32_t BlockCount() const { return size / 8192; }
};

// Every deleted first frame in `directory` (frames 0-15 or a whole card),
// in block order, with whether it can be brought back.
std::vector<DeletedSave> FindDeletedSaves(std::span<const uint8_t> directory);

// Why not, in words for a message ("block 3 now belongs to another save").
std::string ObstacleText(const DeletedSave& save);

// Frames 0-15 with the deleted save whose first frame is `first_block`
// live again: each of its frames back to its 0x5N state, checksum
// recomputed. Fails with Changed when no deleted save starts there and
// with Unsupported (ObstacleText) when it cannot be brought back.
base::Result<std::vector<uint8_t>> RestoredDirectory(std::span<const uint8_t> directory, uint8_t first_block);

} // namespace cardvault
