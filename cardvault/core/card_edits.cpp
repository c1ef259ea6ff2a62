// Changes to a card's directory frames: a deleted save brought back, a save
// renamed; and the format. Each reads the frames again before it writes,
// so that what the user chose is what changes.

#include <algorithm>

#include "base/card_geometry.h"
#include "cardvault/core/card_commands.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/directory_frames.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/save_rename.h"

namespace cardvault {
namespace {

// Frame 0 is the card's header, so directory writes start one frame later. This has to agree with
// the one frame that DirectoryPart cuts off the front.
constexpr uint16_t FIRST_DIRECTORY_FRAME = 1;

// Frames 1-15 of `directory`: a change to the directory rewrites them all
// in one write, header untouched.
std::span<const uint8_t> DirectoryPart(std::span<const uint8_t> directory) {
  return directory.subspan(base::CARD_FRAME_SIZE, DIRECTORY_BYTES - base::CARD_FRAME_SIZE);
}

} // namespace

// Opens the link when it is first needed and does nothing while m_link_ready holds.
base::Status CardSession::Connected() {
  if (m_link_ready) return {};
  if (auto s = OpenConnection(); !s) {
    MarkLinkFailure();
    return s;
  }
  return {};
}

// Reads from frame 0, header included, because DirectoryPart and the functions that look up or
// rebuild entries are handed the whole directory.
base::Result<std::vector<uint8_t>> CardSession::ReadDirectoryFrames(uint8_t slot) {
  if (auto s = Connected(); !s) return s.Failure();
  std::vector<uint8_t> frames(DIRECTORY_BYTES);
  if (auto s = Track(ReadCardFrames(m_link, slot, 0, frames)); !s) return s.Failure();
  return frames;
}

base::Result<DeletedListing> CardSession::ListDeleted(uint8_t slot) {
  auto frames = ReadDirectoryFrames(slot);
  if (!frames) return frames.Failure();
  DeletedListing listing;
  listing.saves = FindDeletedSaves(*frames);
  listing.headers.resize(listing.saves.size());
  for (size_t i = 0; i < listing.saves.size(); ++i) {
    // first_block counts from 0 and leaves out the directory's own block, hence the + 1: with 64
    // frames to a block, first_block 0 begins at frame 64 and first_block 2 at frame 192.
    const auto first = static_cast<uint16_t>((listing.saves[i].first_block + 1) * base::CARD_FRAMES_PER_BLOCK);
    // The icon flag is the block's own: read the header frame, then its icon.
    if (auto s = Track(ReadHeader(slot, first, 0x01, listing.headers[i])); !s) return s.Failure();
    const uint8_t flag = listing.headers[i][HEADER_ICON_FLAG];
    // The first read, made with flag 0x01, is enough unless the block's own flag calls for more
    // than one icon frame; then the header is read again into the same place with the real flag.
    if (IconFrameCount(flag) > 1) {
      if (auto s = Track(ReadHeader(slot, first, flag, listing.headers[i])); !s) return s.Failure();
    }
  }
  return listing;
}

base::Status CardSession::RestoreSave(uint8_t slot, const DeletedSave& chosen) {
  auto frames = ReadDirectoryFrames(slot);
  if (!frames) return frames.Failure();
  const auto head = FrameOfBlock(std::span<const uint8_t>(*frames), chosen.first_block);
  // The sizes are compared first because std::equal takes its length from head alone and would
  // read past a shorter chosen.frame. One differing byte is enough to refuse.
  if (chosen.frame.size() != head.size() || !std::equal(head.begin(), head.end(), chosen.frame.begin()))
    return base::Error(base::ErrorCode::Changed, "the card changed since it was listed: the deleted save " +
                                                     chosen.name + " is no longer at block " +
                                                     std::to_string(chosen.first_block) +
                                                     "; nothing was restored");
  auto restored = RestoredDirectory(*frames, chosen.first_block);
  if (!restored) return restored.Failure();
  // The new directory is complete before ChangeCard is entered, so a refusal up to here leaves the
  // card unwritten. The lambda refers to locals and must run before this method returns.
  return ChangeCard(slot, "undelete", {chosen.name}, [&] {
    return Track(WriteCardFrames(m_link, slot, FIRST_DIRECTORY_FRAME, DirectoryPart(*restored)));
  });
}

base::Status CardSession::RenameSave(uint8_t slot, const ListedSave& chosen, const std::string& name) {
  const SlotSurvey now = Survey(slot);
  if (!now.status) return now.status;
  if (const auto change = ChangeOf(chosen, now.records))
    return base::Error(base::ErrorCode::Changed,
                       "the card changed since it was listed: " + *change + "; nothing was renamed");
  // The new name is checked against the fresh survey, not the list the user saw, so a save added
  // since then counts too.
  if (auto s = CheckSaveName(name, now.records, chosen.number); !s) return s;
  auto frames = ReadDirectoryFrames(slot);
  if (!frames) return frames.Failure();
  auto renamed =
      RenamedDirectory(*frames, static_cast<uint8_t>(chosen.record.FirstBlock()), chosen.record.Name(), name);
  if (!renamed) return renamed.Failure();
  return ChangeCard(slot, "rename", {chosen.record.Name(), name}, [&] {
    return Track(WriteCardFrames(m_link, slot, FIRST_DIRECTORY_FRAME, DirectoryPart(*renamed)));
  });
}

base::Status CardSession::FormatCard(uint8_t slot) {
  if (auto s = Connected(); !s) return s;
  const std::vector<uint8_t> image = FormattedCardImage();
  // Nothing is compared with an earlier listing, since the whole card is replaced whatever it
  // holds; the empty list says that no save is named.
  return ChangeCard(slot, "format card", {}, [&] { return WriteCardImage(slot, image); });
}

base::Result<SaveDetails> CardSession::ReadDetails(uint8_t slot, const ListedSave& chosen) {
  const auto start = FirstFrameOf(chosen.record);
  if (!start) return Track(start.Failure()).Failure();
  if (auto s = StillListed(slot, chosen, "nothing was read"); !s) return s.Failure();
  auto frames = ReadDirectoryFrames(slot);
  if (!frames) return frames.Failure();
  SaveDetails details;
  // A broken chain is no error here: it is reported through chain_intact, and the directory frames
  // of the blocks that were found are still copied. They are copied because `frames` ends with
  // this call.
  details.blocks = ChainOf(*frames, static_cast<uint8_t>(chosen.record.FirstBlock()), &details.chain_intact);
  for (uint8_t block : details.blocks) {
    const auto frame = FrameOfBlock(std::span<const uint8_t>(*frames), block);
    details.frames.emplace_back(frame.begin(), frame.end());
  }
  if (auto s = Track(ReadHeader(slot, *start, chosen.record.IconFlag(), details.header)); !s) return s.Failure();
  return details;
}

} // namespace cardvault
