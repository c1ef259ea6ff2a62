/*
 * Turns a save header's palette and icon frames into a complete bitmap file in memory. MakeIconBmp
 * checks the lengths first, then writes the headers, the colours from ColourTableEntry and the
 * pixels from FrameToRows, in the order the format lays down.
 */
#include "cardvault/core/icon.h"

#include "base/byte_io.h"
#include "cardvault/core/save_header.h"

namespace cardvault {

std::array<uint8_t, 4> ColourTableEntry(uint16_t colour) {
  // Red sits in the low five bits, so 0x7C00 is pure blue and gives 248, 0, 0, 0.
  return {static_cast<uint8_t>(((colour >> 10) & 31) * 8), static_cast<uint8_t>(((colour >> 5) & 31) * 8),
          static_cast<uint8_t>((colour & 31) * 8), 0};
}

std::array<uint8_t, 128> FrameToRows(std::span<const uint8_t, 128> frame) {
  constexpr size_t ROW_BYTES = 8;
  std::array<uint8_t, 128> rows{};
  for (size_t row = 0; row < ICON_ROWS_PER_FRAME; ++row) {
    // Output row 0 takes bytes 120-127 of the frame, row 15 takes bytes 0-7.
    const size_t from = (ICON_ROWS_PER_FRAME - 1 - row) * ROW_BYTES;
    for (size_t i = 0; i < ROW_BYTES; ++i) {
      const uint8_t b = frame[from + i];
      // 0x12 becomes 0x21.
      rows[row * ROW_BYTES + i] = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
  }
  return rows;
}

uint32_t IconFrameCount(uint8_t icon_flag) {
  const uint32_t frames = icon_flag & 3u;
  return frames == 0 ? 1 : frames;
}

std::vector<uint8_t> MakeIconBmp(std::span<const uint8_t> header, uint32_t frames) {
  // The unchecked palette and frame reads below depend on this test; three frames need 512 bytes.
  if (frames < 1 || frames > MAX_ICON_FRAMES || header.size() < HEADER_ICON_FRAMES + ICON_FRAME_SIZE * frames)
    return {};
  std::vector<uint8_t> bmp;
  bmp.reserve(ICON_BMP_HEADER_SIZE + ICON_FRAME_SIZE * frames);
  base::ByteWriter w(bmp);
  w.WriteU8('B');
  w.WriteU8('M');
  // The whole file's length: 246 bytes for one frame, 502 for three.
  w.WriteU32LE(static_cast<uint32_t>(ICON_BMP_HEADER_SIZE + ICON_FRAME_SIZE * frames));
  w.WriteU32LE(0);
  w.WriteU32LE(ICON_BMP_HEADER_SIZE);
  w.WriteU32LE(40);
  w.WriteU32LE(16);
  w.WriteU32LE(ICON_ROWS_PER_FRAME * frames);
  w.WriteU16LE(1);
  w.WriteU16LE(4);
  w.WriteU32LE(0); // compression
  w.WriteU32LE(0); // image size
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(16); // colours used
  w.WriteU32LE(0);
  for (size_t c = 0; c < 16; ++c)
    w.WriteBytes(ColourTableEntry(base::LoadU16LE(&header[HEADER_PALETTE + 2 * c])));
  for (uint32_t k = 0; k < frames; ++k) {
    const auto frame = header.subspan(HEADER_ICON_FRAMES + ICON_FRAME_SIZE * k).first<ICON_FRAME_SIZE>();
    w.WriteBytes(FrameToRows(frame));
  }
  return bmp;
}

} // namespace cardvault
