/*
 * Finds deleted saves in a copy of the card's directory frames and builds the directory that
 * brings one back. Each frame in the deleted-first state starts a walk along its chain, which ends
 * with the save's blocks and either no obstacle or the first one met. Restoring repeats that
 * search on the bytes it is given, so its decision rests on them and not on an earlier listing.
 * Nothing here reaches the card; the caller writes the result.
 */
#include "cardvault/core/deleted_saves.h"

#include <algorithm>

#include "base/card_geometry.h"
#include "cardvault/core/directory_frames.h"

namespace cardvault {
namespace {

constexpr uint8_t Code(FrameState state) { return static_cast<uint8_t>(state); }

bool IsLive(uint8_t state) {
  return state == Code(FrameState::First) || state == Code(FrameState::Middle) || state == Code(FrameState::Last);
}

// Follows the chain of the deleted save starting at `first`: its blocks,
// and what stops it from coming back short of the name check.
DeletedSave Follow(std::span<const uint8_t> directory, uint8_t first) {
  DeletedSave save;
  const auto head = FrameOfBlock(directory, first);
  const DirectoryFrame frame = DirectoryFrame::From(head);
  save.first_block = first;
  save.name = frame.name;
  save.size = frame.size;
  save.frame.assign(head.begin(), head.end());
  const uint32_t count = frame.size / base::CARD_BLOCK_SIZE;
  // Size must be 1 to 15 whole blocks: 16384 gives a count of 2, while 8200 gives 1 with 8 bytes
  // over and is refused. The first block is still recorded, so the list of blocks is never empty.
  if (count == 0 || count > base::CARD_DATA_BLOCKS || frame.size % base::CARD_BLOCK_SIZE != 0) {
    save.blocks.push_back(first);
    save.obstacle = RestoreObstacle::NoRoom;
    return save;
  }
  uint8_t block = first;
  for (uint32_t i = 0; i < count; ++i) {
    // Tested before the block is added, so a loop leaves each block listed once and the last entry
    // is the one whose link led back.
    if (std::find(save.blocks.begin(), save.blocks.end(), block) != save.blocks.end()) {
      save.obstacle = RestoreObstacle::ChainBroken; // a loop
      return save;
    }
    save.blocks.push_back(block);
    const DirectoryFrame here = DirectoryFrame::From(FrameOfBlock(directory, block));
    const bool last = i + 1 == count;
    // The first position is tested before the last, so a one-block save expects DeletedFirst, not
    // DeletedLast.
    const FrameState expected = i == 0 ? FrameState::DeletedFirst
                                : last ? FrameState::DeletedLast
                                       : FrameState::DeletedMiddle;
    if (here.state != Code(expected)) {
      // A block a save took since, or one freed again, is no longer this one's.
      const bool reused = IsLive(here.state) || here.state == Code(FrameState::Free) ||
                          (i > 0 && here.state == Code(FrameState::DeletedFirst));
      save.obstacle = reused ? RestoreObstacle::BlockReused : RestoreObstacle::ChainBroken;
      return save;
    }
    if (last) {
      // The size and the chain must agree: the block that completes the count has to be the one
      // that ends the chain.
      if (here.next != FRAME_NO_NEXT) save.obstacle = RestoreObstacle::ChainBroken;
      return save;
    }
    // Checked before the cast below, which would otherwise turn a link of 256 into block 0.
    if (here.next >= base::CARD_DATA_BLOCKS) {
      save.obstacle = RestoreObstacle::ChainBroken;
      return save;
    }
    block = static_cast<uint8_t>(here.next);
  }
  return save;
}

} // namespace

std::vector<DeletedSave> FindDeletedSaves(std::span<const uint8_t> directory) {
  std::vector<DeletedSave> found;
  if (directory.size() < DIRECTORY_BYTES) return found;
  // Names of live saves are gathered in a pass of their own, because a live save may sit in a
  // later block than the deleted one it clashes with.
  std::vector<std::string> live_names;
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    const DirectoryFrame frame = DirectoryFrame::From(FrameOfBlock(directory, block));
    if (frame.state == Code(FrameState::First)) live_names.push_back(frame.name);
  }
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    if (FrameOfBlock(directory, block)[FRAME_STATE] != Code(FrameState::DeletedFirst)) continue;
    DeletedSave save = Follow(directory, static_cast<uint8_t>(block));
    // A name clash is noted only when the chain is sound, so it never hides an earlier obstacle.
    // Two deleted saves of one name can both be restorable; once one is live, the next search
    // marks the other NameTaken.
    if (save.Restorable() && std::find(live_names.begin(), live_names.end(), save.name) != live_names.end())
      save.obstacle = RestoreObstacle::NameTaken;
    found.push_back(std::move(save));
  }
  return found;
}

std::string ObstacleText(const DeletedSave& save) {
  switch (save.obstacle) {
  case RestoreObstacle::None:
    return {};
  case RestoreObstacle::BlockReused:
    // The walk adds a block before testing its state, so the last entry is the very block that was
    // reused.
    return "block " + std::to_string(save.blocks.back()) + " of it now belongs to another save";
  case RestoreObstacle::ChainBroken:
    return "its chain of blocks is broken after block " + std::to_string(save.blocks.back());
  case RestoreObstacle::NameTaken:
    return "a save named " + save.name + " is on the card";
  case RestoreObstacle::NoRoom:
    return "its size (" + std::to_string(save.size) + " bytes) is not 1 to 15 whole blocks";
  }
  return {};
}

// Returns a changed copy of the directory frames and leaves the input as it was. Bytes past
// DIRECTORY_BYTES are not carried over.
base::Result<std::vector<uint8_t>> RestoredDirectory(std::span<const uint8_t> directory, uint8_t first_block) {
  if (directory.size() < DIRECTORY_BYTES || first_block >= base::CARD_DATA_BLOCKS)
    return base::Error(base::ErrorCode::BadValue, "no directory frame for that block");
  const auto found = FindDeletedSaves(directory);
  const auto save = std::find_if(found.begin(), found.end(),
                                 [&](const DeletedSave& s) { return s.first_block == first_block; });
  if (save == found.end())
    return base::Error(base::ErrorCode::Changed,
                       "no deleted save starts at block " + std::to_string(first_block) + " now");
  if (!save->Restorable())
    return base::Error(base::ErrorCode::Unsupported, save->name + " cannot be restored: " + ObstacleText(*save));
  std::vector<uint8_t> out(directory.begin(), directory.begin() + DIRECTORY_BYTES);
  const std::span<uint8_t> all(out);
  for (size_t i = 0; i < save->blocks.size(); ++i) {
    const auto frame = FrameOfBlock(all, save->blocks[i]);
    // 0xA1-0xA3 back to 0x51-0x53: first, middle, last keep their places.
    frame[FRAME_STATE] = static_cast<uint8_t>(frame[FRAME_STATE] - (Code(FrameState::DeletedFirst) - Code(FrameState::First)));
    // Sealing comes after the state byte is set, so that it covers the frame's final contents.
    SealFrame(frame);
  }
  return out;
}

} // namespace cardvault
