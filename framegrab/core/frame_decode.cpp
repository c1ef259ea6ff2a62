/*
 * Turns a rectangle of frame buffer words into 32-bit ARGB pixels. All checks come first, so a
 * refused call leaves the output untouched; then one loop per depth fills it line by line. Indexed
 * depths prepare the palette once for light and once for dark checkerboard squares, 15 bits blends
 * pixel by pixel, and 24 bits uses neither transparency option. The checkerboard counts from the
 * rectangle's own top left, not the frame buffer's.
 */
#include "framegrab/core/frame_decode.h"

#include <array>

namespace framegrab {
namespace {

constexpr std::array<uint8_t, 32> MakeWiden() {
  std::array<uint8_t, 32> table{};
  // Widens 5 bits to 8 with rounding to the nearest: 0 gives 0, 1 gives 8, 16 gives 132 and 31
  // gives 255, so full white stays full.
  for (unsigned c = 0; c < 32; ++c) table[c] = static_cast<uint8_t>((c * 255 + 15) / 31);
  return table;
}
constexpr std::array<uint8_t, 32> WIDEN = MakeWiden();

constexpr uint32_t OPAQUE = 0xFF000000u;
// Half of each checkerboard grey (0xC0 light, 0x40 dark) in every channel:
// with an even grey, (c + grey) / 2 is (c >> 1) + grey / 2.
constexpr uint32_t HALF_LIGHT = 0x606060;
constexpr uint32_t HALF_DARK = 0x202020;

inline uint32_t Blend(uint32_t argb, uint32_t half_grey) {
  // The mask drops the bit each channel shifts into its lower neighbour. A channel is then at most
  // 0x7F + 0x60 = 0xDF, so the sum cannot carry into the next one, and OPAQUE sets the alpha anew.
  return OPAQUE | (((argb >> 1) & 0x7F7F7F) + half_grey);
}

// The colour a 16-bit value shows as under the options on a light or a
// dark checkerboard square.
// Written without branches: bit 15 and zeros fall at random in textures.
inline uint32_t Shown(uint16_t word, const DecodeOptions& options, uint32_t half_grey) {
  const uint32_t argb = Argb15(word);
  const uint32_t blended = Blend(argb, half_grey);
  const uint32_t marked = (options.mark_semi_transparent && (word & 0x8000)) ? blended : argb;
  // Only a word of exactly 0 turns clear, alpha included; 0x8000 is black too but has bit 15 set,
  // so it can be marked and is never cleared.
  return (options.zero_transparent && word == 0) ? 0 : marked;
}

// Squares are 2 x 2 picture pixels, light first at the top left.
inline bool DarkSquare(uint32_t x, uint32_t y) { return ((x >> 1) ^ (y >> 1)) & 1; }

// An indexed row through `colours`: palette colours as shown on a light
// square, then the same on a dark one (256 entries each).
template <unsigned BITS>
void DecodeIndexedRow(const uint16_t* words, uint32_t count, const uint32_t* colours, uint32_t y,
                      uint32_t* out) {
  // The leftmost pixel sits in the lowest bits: at 4 bits the word 0x4321 shows indices 1, 2, 3,
  // 4.
  constexpr unsigned PER_WORD = 16 / BITS;
  constexpr unsigned MASK = (1u << BITS) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned w = words[i];
    for (unsigned k = 0; k < PER_WORD; ++k) {
      const uint32_t x = i * PER_WORD + k;
      *out++ = colours[(DarkSquare(x, y) ? 256 : 0) + ((w >> (k * BITS)) & MASK)];
    }
  }
}

} // namespace

std::optional<ViewDepth> ViewDepthFromBits(unsigned bits) {
  switch (bits) {
  case 4:
    return ViewDepth::Bits4;
  case 8:
    return ViewDepth::Bits8;
  case 15:
  case 16:
    return ViewDepth::Bits15;
  case 24:
    return ViewDepth::Bits24;
  default:
    return std::nullopt;
  }
}

uint32_t PaletteEntries(ViewDepth depth) {
  // 0 stands for a depth without a palette, and DecodeRect then skips the palette check.
  return depth == ViewDepth::Bits4 ? 16 : depth == ViewDepth::Bits8 ? 256 : 0;
}

uint32_t Argb15(uint16_t word) {
  // Red is in the lowest five bits of the word but goes to bits 16 to 23 of the result: 0x001F
  // becomes 0xFFFF0000. Bit 15 has no effect here.
  return OPAQUE | (uint32_t{WIDEN[word & 31]} << 16) | (uint32_t{WIDEN[(word >> 5) & 31]} << 8) |
         WIDEN[(word >> 10) & 31];
}

base::Status DecodeRect(const FrameBuffer& frame, const FrameRect& rect, const DecodeOptions& options,
                        DecodedImage& out) {
  if (!RectInside(rect))
    return base::Error(base::ErrorCode::BadValue,
                       "rectangle " + RectText(rect) + " is not inside the 1024 x 512 frame buffer");
  const uint32_t width = PictureWidth(rect.width, options.depth);
  if (width == 0)
    return base::Error(base::ErrorCode::BadValue,
                       "rectangle " + RectText(rect) + " holds no whole 24-bit pixel (3 bytes each)");
  const uint32_t entries = PaletteEntries(options.depth);
  // The palette has to lie on one line without wrapping: 256 entries fit at x 768 but not at 800,
  // where only 224 words are left.
  if (entries > 0 && !RectInside(FrameRect{options.clut_x, options.clut_y, entries, 1}))
    return base::Error(base::ErrorCode::BadValue, "palette of " + std::to_string(entries) + " entries at " +
                                                      std::to_string(options.clut_x) + "," +
                                                      std::to_string(options.clut_y) +
                                                      " is not inside the 1024 x 512 frame buffer");

  out.width = width;
  out.height = rect.height;
  out.pixels.resize(size_t{width} * rect.height);
  uint32_t* dest = out.pixels.data();

  switch (options.depth) {
  case ViewDepth::Bits4:
  case ViewDepth::Bits8: {
    const uint16_t* palette = frame.Row(options.clut_y) + options.clut_x;
    // The dark half starts at 256 for both depths, so one row function can serve them. At 4 bits
    // only entries 0 to 15 and 256 to 271 are filled, and the index mask keeps lookups within
    // those.
    std::array<uint32_t, 512> colours{};
    for (uint32_t i = 0; i < entries; ++i) {
      colours[i] = Shown(palette[i], options, HALF_LIGHT);
      colours[256 + i] = Shown(palette[i], options, HALF_DARK);
    }
    for (uint32_t row = 0; row < rect.height; ++row, dest += width) {
      const uint16_t* words = frame.Row(rect.y + row) + rect.x;
      if (options.depth == ViewDepth::Bits4)
        DecodeIndexedRow<4>(words, rect.width, colours.data(), row, dest);
      else
        DecodeIndexedRow<8>(words, rect.width, colours.data(), row, dest);
    }
    break;
  }
  case ViewDepth::Bits15:
    for (uint32_t row = 0; row < rect.height; ++row, dest += width) {
      const uint16_t* words = frame.Row(rect.y + row) + rect.x;
      // With both options off no pixel depends on its square, so the blend is skipped altogether.
      if (!options.zero_transparent && !options.mark_semi_transparent) {
        for (uint32_t x = 0; x < width; ++x) dest[x] = Argb15(words[x]);
      } else {
        // Masks rather than branches: bit 15 and zeros fall at random.
        const uint32_t semi_bit = options.mark_semi_transparent ? 0x8000 : 0;
        const uint32_t zero_on = options.zero_transparent ? 1 : 0;
        const uint32_t first = (row >> 1) & 1 ? HALF_DARK : HALF_LIGHT;
        // XOR with both greys cancels the first and leaves the other one.
        const uint32_t second = first ^ HALF_LIGHT ^ HALF_DARK;
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t w = words[x];
          const uint32_t argb = Argb15(static_cast<uint16_t>(w));
          const uint32_t blended = Blend(argb, (x >> 1) & 1 ? second : first);
          // 0 - 1 wraps to all ones and 0 - 0 stays 0, which gives a full mask or none. With
          // marking off semi_bit is 0, so the blended colour is never taken.
          const uint32_t semi = 0u - static_cast<uint32_t>((w & semi_bit) != 0);
          const uint32_t clear = 0u - (zero_on & static_cast<uint32_t>(w == 0));
          dest[x] = ((argb & ~semi) | (blended & semi)) & ~clear;
        }
      }
    }
    break;
  case ViewDepth::Bits24:
    for (uint32_t row = 0; row < rect.height; ++row, dest += width) {
      const uint16_t* words = frame.Row(rect.y + row) + rect.x;
      // Two pixels in every three words: R0 G0 | B0 R1 | G1 B1.
      uint32_t x = 0;
      // The bound admits only whole pairs, so all three words read belong to the row. Words
      // 0x2211, 0x4433, 0x6655 give 0xFF112233 and 0xFF445566.
      for (uint32_t i = 0; x + 1 < width; i += 3, x += 2) {
        const uint32_t a = words[i], b = words[i + 1], c = words[i + 2];
        dest[x] = OPAQUE | ((a & 0xFF) << 16) | (a & 0xFF00) | (b & 0xFF);
        dest[x + 1] = OPAQUE | ((b & 0xFF00) << 8) | ((c & 0xFF) << 8) | (c >> 8);
      }
      // An odd width leaves one pixel that has only two words of its own; reading a third could
      // pass the end of the rectangle. With 5 words across there are 3 pixels, and the last one
      // comes from words 3 and 4.
      if (x < width) {
        const uint32_t a = words[x / 2 * 3], b = words[x / 2 * 3 + 1];
        dest[x] = OPAQUE | ((a & 0xFF) << 16) | (a & 0xFF00) | (b & 0xFF);
      }
    }
    break;
  }
  return {};
}

} // namespace framegrab
