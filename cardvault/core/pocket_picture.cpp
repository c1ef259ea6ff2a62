#include "cardvault/core/pocket_picture.h"

namespace cardvault {

bool IsDarkPixel(const DisplayPicture& picture, unsigned x, unsigned y) {
  if (x >= DISPLAY_SIDE || y >= DISPLAY_SIDE) return false;
  return (picture[y * DISPLAY_ROW_BYTES + x / 8] >> (x % 8)) & 1;
}

DisplayPicture LeftmostInHighBit(const DisplayPicture& picture) {
  DisplayPicture out{};
  for (size_t i = 0; i < picture.size(); ++i) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (picture[i] & (1u << bit)) reversed |= static_cast<uint8_t>(0x80u >> bit);
    out[i] = reversed;
  }
  return out;
}

} // namespace cardvault
