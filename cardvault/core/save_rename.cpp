/*
 * Checks a new save name against the listing, and builds the directory frames that carry it. The
 * two functions share no state: RenamedDirectory takes the card's frames as they are now, makes
 * sure the old name still stands at the block, and edits a copy. The caller's frames stay as they
 * were.
 */
#include "cardvault/core/save_rename.h"

#include <algorithm>

#include "base/card_geometry.h"
#include "cardvault/core/directory_frames.h"

namespace cardvault {

base::Status CheckSaveName(const std::string& name, const std::vector<DirectoryRecord>& listed,
                           std::optional<uint8_t> except) {
  auto bad = [](const std::string& what) { return base::Error(base::ErrorCode::BadValue, "name: " + what); };
  if (name.empty() || name.size() > base::CARD_SAVE_NAME_LENGTH)
    return bad("expected 1 to 20 characters, found " + std::to_string(name.size()));
  const auto odd = std::find_if(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte > 0x7E;
  });
  // Shown unsigned: 0xE9 reads 233, not -23 where char is signed. The position counts from 0.
  if (odd != name.end())
    return bad("expected printable ASCII, found byte " + std::to_string(static_cast<uint8_t>(*odd)) +
               " at " + std::to_string(odd - name.begin()));
  for (size_t i = 0; i < listed.size(); ++i) {
    // `except` is an index into `listed`; skipping it lets a save keep its own name.
    if (except && i == *except) continue;
    if (listed[i].Name() == name)
      return base::Error(base::ErrorCode::Unsupported,
                         "a save named " + name + " is already on the card (number " + std::to_string(i) + ")");
  }
  return {};
}

base::Result<std::vector<uint8_t>> RenamedDirectory(std::span<const uint8_t> directory, uint8_t first_block,
                                                    const std::string& old_name, const std::string& name) {
  if (directory.size() < DIRECTORY_BYTES || first_block >= base::CARD_DATA_BLOCKS)
    return base::Error(base::ErrorCode::BadValue, "no directory frame for that block");
  // The state counts as well as the name: a frame that does not start a save fails as Changed even
  // when the name matches.
  const DirectoryFrame now = DirectoryFrame::From(FrameOfBlock(directory, first_block));
  if (now.state != static_cast<uint8_t>(FrameState::First) || now.name != old_name)
    return base::Error(base::ErrorCode::Changed, "the card changed since it was listed: no save named " +
                                                     old_name + " starts at block " +
                                                     std::to_string(first_block) + " now; nothing was renamed");
  if (name.empty() || name.size() > base::CARD_SAVE_NAME_LENGTH)
    return base::Error(base::ErrorCode::BadValue, "name: expected 1 to 20 characters");
  std::vector<uint8_t> out(directory.begin(), directory.begin() + DIRECTORY_BYTES);
  // A view into `out`, so the writes below land in the result.
  const auto frame = FrameOfBlock(std::span<uint8_t>(out), first_block);
  // Zeroed up to the checksum first: "GAME" written over "GAME-OLD" would otherwise keep "-OLD".
  std::fill(frame.begin() + FRAME_NAME, frame.begin() + FRAME_CHECKSUM, uint8_t{0});
  std::copy(name.begin(), name.end(), frame.begin() + FRAME_NAME);
  // Last, since the name bytes have just changed.
  SealFrame(frame);
  return out;
}

} // namespace cardvault
