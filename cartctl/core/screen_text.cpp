/*
 * Draws two pixel rows per text line by packing each vertical pair into one block character.
 */
#include "cartctl/core/screen_text.h"

namespace cartctl {

std::string ScreenText(const cardvault::DisplayPicture& picture) {
  // Indexed by (upper dark) | (lower dark) << 1.
  static constexpr const char* CELLS[4] = {" ", "\u2580", "\u2584", "\u2588"};
  std::string text;
  for (unsigned y = 0; y < cardvault::DISPLAY_SIDE; y += 2) {
    for (unsigned x = 0; x < cardvault::DISPLAY_SIDE; ++x) {
      // Only the lower pixel dark gives 2, the lower half block. The side is even, so y + 1 stays
      // inside.
      const unsigned cell = (cardvault::IsDarkPixel(picture, x, y) ? 1u : 0u) |
                            (cardvault::IsDarkPixel(picture, x, y + 1) ? 2u : 0u);
      text += CELLS[cell];
    }
    text += '\n';
  }
  return text;
}

} // namespace cartctl
