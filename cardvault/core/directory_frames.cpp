/*
 * Reads, checks and builds the raw 128-byte frames of a card image held in memory. ChainOf follows
 * a save by finding each frame with FrameOfBlock and decoding it with DirectoryFrame::From, while
 * FormattedCardImage writes its frames from nothing. No state is kept between calls. A frame whose
 * fields change needs SealFrame afterwards, because the checksum covers them.
 */
#include "cardvault/core/directory_frames.h"

#include <algorithm>

#include "base/byte_io.h"


namespace cardvault {

DirectoryFrame DirectoryFrame::From(std::span<const uint8_t> frame) {
  DirectoryFrame out;
  // A short frame comes back as the defaults, with no next block, instead of being read past its
  // end.
  if (frame.size() < base::CARD_FRAME_SIZE) return out;
  out.state = frame[FRAME_STATE];
  out.size = base::LoadU32LE(&frame[FRAME_SIZE_FIELD]);
  out.next = base::LoadU16LE(&frame[FRAME_NEXT]);
  const auto name = frame.subspan(FRAME_NAME, base::CARD_SAVE_NAME_LENGTH + 1);
  out.name.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
  return out;
}

uint8_t FrameChecksum(std::span<const uint8_t> frame) {
  uint8_t sum = 0;
  // Byte 0x7F stays out of the sum, so sealing a frame twice gives the same value.
  for (size_t i = 0; i < FRAME_CHECKSUM && i < frame.size(); ++i) sum ^= frame[i];
  return sum;
}

void SealFrame(std::span<uint8_t> frame) { frame[FRAME_CHECKSUM] = FrameChecksum(frame); }

std::span<const uint8_t> FrameOfBlock(std::span<const uint8_t> directory, size_t block) {
  // The added 1 steps over the header frame: block 0 is at byte 128, block 14 at byte 1920.
  // subspan checks nothing, so the caller must keep `block` in range.
  return directory.subspan((block + 1) * base::CARD_FRAME_SIZE, base::CARD_FRAME_SIZE);
}

std::span<uint8_t> FrameOfBlock(std::span<uint8_t> directory, size_t block) {
  return directory.subspan((block + 1) * base::CARD_FRAME_SIZE, base::CARD_FRAME_SIZE);
}

std::vector<uint8_t> ChainOf(std::span<const uint8_t> directory, uint8_t first_block, bool* intact) {
  std::vector<uint8_t> blocks;
  bool whole = false;
  uint16_t block = first_block;
  // The range test comes first because FrameOfBlock relies on it. A block already collected ends
  // the walk with `whole` still false: 3 to 4 and back to 3 returns 3, 4.
  while (block < base::CARD_DATA_BLOCKS && blocks.size() < base::CARD_DATA_BLOCKS &&
         std::find(blocks.begin(), blocks.end(), block) == blocks.end()) {
    const DirectoryFrame frame = DirectoryFrame::From(FrameOfBlock(directory, block));
    const auto expected = blocks.empty() ? FrameState::First : FrameState::Middle;
    if (frame.state != static_cast<uint8_t>(expected) &&
        !(!blocks.empty() && frame.state == static_cast<uint8_t>(FrameState::Last)))
      break;
    blocks.push_back(static_cast<uint8_t>(block));
    if (frame.next == FRAME_NO_NEXT) {
      // A chain of two or more blocks ends in a last frame; one block alone is a first.
      whole = blocks.size() == 1 || frame.state == static_cast<uint8_t>(FrameState::Last);
      break;
    }
    block = frame.next;
  }
  if (intact) *intact = whole;
  return blocks;
}

std::vector<uint8_t> FormattedCardImage() {
  std::vector<uint8_t> card(base::CARD_SIZE, 0);
  const std::span<uint8_t> all(card);
  auto frame = [&](size_t index) { return all.subspan(index * base::CARD_FRAME_SIZE, base::CARD_FRAME_SIZE); };
  frame(0)[0] = 'M';
  frame(0)[1] = 'C';
  // Sealed once both letters are in: 0x4D XOR 0x43 makes the checksum 0x0E.
  SealFrame(frame(0));
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    const auto f = FrameOfBlock(all, block);
    f[FRAME_STATE] = static_cast<uint8_t>(FrameState::Free);
    f[FRAME_NEXT] = 0xFF;
    f[FRAME_NEXT + 1] = 0xFF;
    // The two 0xFF bytes cancel out in the XOR, so a free frame's checksum equals its state byte.
    SealFrame(f);
  }
  constexpr size_t BROKEN_LIST_FIRST = 16;
  constexpr size_t BROKEN_LIST_FRAMES = 20;
  for (size_t i = BROKEN_LIST_FIRST; i < BROKEN_LIST_FIRST + BROKEN_LIST_FRAMES; ++i) {
    const auto f = frame(i);
    std::fill_n(f.begin(), 4, uint8_t{0xFF});
    f[FRAME_NEXT] = 0xFF;
    f[FRAME_NEXT + 1] = 0xFF;
    SealFrame(f);
  }
  const auto header = frame(0);
  // Copied after frame 0 was sealed, so the copy carries the checksum too.
  std::copy(header.begin(), header.end(), frame(base::CARD_FRAMES_PER_BLOCK - 1).begin());
  return card;
}

} // namespace cardvault
