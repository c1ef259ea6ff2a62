#pragma once

// TIM files: the console's texture image format, a picture and its palette
// together with where each goes in the frame buffer.
//
// Layout, little-endian:
//   0  u32 id: 0x00000010 (bytes 10 00 00 00)
//   4  u32 flags: bits 0-2 the pixel mode (0 4-bit, 1 8-bit, 2 16-bit,
//      3 24-bit, 4 mixed; 5-7 are refused), bit 3 set when a palette (CLUT)
//      block follows; higher bits are ignored (tools leave junk there)
//   8  the palette block, when bit 3 is set, then the pixel block.
// Each block:
//   0  u32 length in bytes: 12 + width x height x 2
//   4  u16 frame buffer x, in 16-bit words
//   6  u16 frame buffer y, line
//   8  u16 width, in 16-bit words
//  10  u16 height, lines
//  12  width x height 16-bit words, row after row.
// The palette block holds one or more palettes of 15-bit colours (one per
// line of 16 or 256 entries, or several side by side); a picture through a
// palette uses the first 16 or 256 entries at the block's x, y. The pixel
// block's words mean what the mode says (frame_decode.h): a 16-bit mode
// picture is width pixels across, 4-bit width x 4, 8-bit width x 2, 24-bit
// width x 2 / 3. Mixed mode is read and placed as plain words and shown
// as 15-bit.
//
// Reading checks, in order: the id (BadFormat), the mode (Unsupported for
// 5-7), each block's header present (Truncated), its size inside the frame
// buffer and not empty (BadFormat: "pixel block at 1000,0 64x16 reaches
// past the 1024 x 512 frame buffer"; also a 4- or 8-bit picture's palette
// of 16 or 256 entries from the palette block's position), its length field equal to
// 12 + width x height x 2 (BadFormat, expected vs found) and its words
// present (Truncated). One allowance: some tools write a wrong length into
// the last block; when the pixel block's length field is wrong but the file
// ends exactly where its width and height say, the width and height win.
// Bytes after the last block are ignored.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/frame_decode.h"

namespace framegrab {

enum class TimMode : uint8_t { Bits4 = 0, Bits8 = 1, Bits16 = 2, Bits24 = 3, Mixed = 4 };

inline constexpr uint32_t TIM_ID = 0x10;
inline constexpr uint32_t TIM_FLAG_CLUT = 0x08;
inline constexpr size_t TIM_HEADER_SIZE = 8;
inline constexpr size_t TIM_BLOCK_HEADER_SIZE = 12;
// The largest TIM worth reading: both blocks as large as the frame buffer.
inline constexpr size_t TIM_MAX_FILE_SIZE =
    TIM_HEADER_SIZE + 2 * (TIM_BLOCK_HEADER_SIZE + FRAME_BUFFER_DUMP_BYTES);

struct TimImage {
  TimMode mode = TimMode::Bits16;
  bool has_clut = false;
  FrameRect clut_rect;              // when has_clut
  std::vector<uint16_t> clut_words; // clut_rect.width x clut_rect.height
  FrameRect image_rect;
  std::vector<uint16_t> image_words; // image_rect.width x image_rect.height
};

// "4-bit", "8-bit", "16-bit", "24-bit", "mixed".
const char* TimModeName(TimMode mode);

// The depth a mode is shown at: 4, 8, 15 (16-bit and mixed), 24.
ViewDepth TimViewDepth(TimMode mode);

// The mode a view depth is written as (15 -> 16-bit).
TimMode TimModeFor(ViewDepth depth);

// Picture pixels across and down.
inline uint32_t TimPictureWidth(const TimImage& tim) {
  return PictureWidth(tim.image_rect.width, TimViewDepth(tim.mode));
}

// How the TIM's own picture is shown: its depth, and at 4 and 8 bits its
// palette's position (the first palette of the block). A 4- or 8-bit TIM
// without a palette block keeps the palette at 0,0.
DecodeOptions TimDecodeOptions(const TimImage& tim);

// Reads a whole TIM file from memory; see the checks above.
base::Result<TimImage> ParseTim(std::span<const uint8_t> bytes);

// Reads a TIM file (refusing one larger than TIM_MAX_FILE_SIZE, TooLarge);
// errors carry the path.
base::Result<TimImage> ReadTimFile(const std::string& path);

// True when `bytes` begins with the TIM id, 10 00 00 00.
bool LooksLikeTim(std::span<const uint8_t> bytes);

// Copies the picture and the palette block to their positions in `frame`.
// A parsed TIM always fits.
void PlaceTim(const TimImage& tim, FrameBuffer& frame);

// A TIM of `rect` of `frame` at `depth`: 4- and 8-bit TIMs carry a palette
// block of the 16 or 256 words at clut_x, clut_y (one line), 15- and
// 24-bit ones none. BadValue when the rectangle or the palette is not
// inside the frame buffer, or a 24-bit rectangle holds no whole pixel.
base::Result<TimImage> TimFromFrame(const FrameBuffer& frame, const FrameRect& rect, ViewDepth depth,
                                    uint32_t clut_x = 0, uint32_t clut_y = 0);

// The file bytes of `tim` (lengths computed from the rectangles).
std::vector<uint8_t> TimFileBytes(const TimImage& tim);

// Replaces `path` with the TIM file through base::WriteFileAtomically.
base::Status WriteTimFile(const std::string& path, const TimImage& tim);

} // namespace framegrab
