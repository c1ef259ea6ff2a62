#include "cartsim/pocketstation/pocket_display.h"

namespace cartsim {
namespace {

// 3 x 5 digits, one row per entry, bit 2 the leftmost pixel.
constexpr uint8_t DIGITS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void SetPixel(std::array<uint8_t, DISPLAY_BYTES>& p, unsigned x, unsigned y) {
  if (x < 32 && y < 32) p[y * 4 + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
}

void DrawDigit(std::array<uint8_t, DISPLAY_BYTES>& p, unsigned digit, unsigned x0, unsigned y0) {
  for (unsigned row = 0; row < 5; ++row)
    for (unsigned col = 0; col < 3; ++col)
      if (DIGITS[digit % 10][row] & (4u >> col)) SetPixel(p, x0 + col, y0 + row);
}

} // namespace

std::array<uint8_t, DISPLAY_BYTES> RenderDisplay(const PocketDateTime& now, int64_t milliseconds) {
  std::array<uint8_t, DISPLAY_BYTES> p{};
  // HH:MM centred on rows 4-8.
  DrawDigit(p, now.hour / 10, 7, 4);
  DrawDigit(p, now.hour % 10, 11, 4);
  SetPixel(p, 15, 5);
  SetPixel(p, 15, 7);
  DrawDigit(p, now.minute / 10, 17, 4);
  DrawDigit(p, now.minute % 10, 21, 4);
  // Second track on row 14: a dot every other pixel of 30 shows the second.
  for (unsigned x = 1; x < 31; ++x)
    if (x % 2 == 1) SetPixel(p, x, 14);
  SetPixel(p, 1 + now.second / 2, 13);
  SetPixel(p, 1 + now.second / 2, 15);
  // Floor on row 31 and a ball bouncing across the lower half.
  for (unsigned x = 0; x < 32; ++x) SetPixel(p, x, 31);
  const int64_t step = (milliseconds < 0 ? 0 : milliseconds) / 100;
  const unsigned bx = static_cast<unsigned>(step % 56 < 28 ? step % 56 : 56 - step % 56) + 1;
  const unsigned phase = static_cast<unsigned>(step % 12);
  const unsigned by = 28 - (phase < 6 ? phase : 12 - phase) * 2;
  for (unsigned dy = 0; dy < 2; ++dy)
    for (unsigned dx = 0; dx < 2; ++dx) SetPixel(p, bx + dx, by + dy);
  return p;
}

bool DisplayPixel(const std::array<uint8_t, DISPLAY_BYTES>& picture, unsigned x, unsigned y) {
  return x < 32 && y < 32 && ((picture[y * 4 + x / 8] >> (x % 8)) & 1) != 0;
}

} // namespace cartsim
