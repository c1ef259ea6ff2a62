#pragma once

// An independent reader of the console's card layout, written apart from
// the card code and kept deliberately plain, to check the images that code
// writes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cartsim::test {

struct DirFrame {
  uint8_t state;
  uint32_t size;
  uint16_t next;
  std::string name;
  bool checksum_ok;
};

inline bool FrameChecksumOk(std::span<const uint8_t> card, size_t frame) {
  uint8_t x = 0;
  for (size_t i = 0; i < 127; ++i) x ^= card[frame * 128 + i];
  return x == card[frame * 128 + 127];
}

inline DirFrame ReadDirFrame(std::span<const uint8_t> card, size_t block) {
  const uint8_t* f = &card[(1 + block) * 128];
  DirFrame d;
  d.state = f[0];
  d.size = uint32_t{f[4]} | uint32_t{f[5]} << 8 | uint32_t{f[6]} << 16 | uint32_t{f[7]} << 24;
  d.next = static_cast<uint16_t>(f[8] | f[9] << 8);
  for (size_t i = 0x0A; i < 0x1F && f[i] != 0; ++i) d.name.push_back(static_cast<char>(f[i]));
  d.checksum_ok = FrameChecksumOk(card, 1 + block);
  return d;
}

// Every frame of block 0 that the layout defines has a good checksum, the
// header reads "MC", frame 63 repeats frame 0 and bytes 1-3 of each state
// are zero.
inline bool BlockZeroSound(std::span<const uint8_t> card) {
  if (card.size() != 131072 || card[0] != 'M' || card[1] != 'C') return false;
  for (size_t frame = 0; frame < 36; ++frame)
    if (!FrameChecksumOk(card, frame)) return false;
  for (size_t block = 0; block < 15; ++block) {
    const uint8_t* f = &card[(1 + block) * 128];
    if (f[1] != 0 || f[2] != 0 || f[3] != 0) return false;
  }
  return std::equal(card.begin(), card.begin() + 128, card.begin() + 63 * 128);
}

} // namespace cartsim::test
