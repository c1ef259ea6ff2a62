#pragma once

// The console's whole frame buffer as a file or an emulator hands it over,
// and rectangles of it.
//
// The frame buffer is 1024 x 512 16-bit words: 1024 words across, 512
// lines. A dump holds it exactly: 1,048,576 bytes, little-endian words,
// line 0 first, each line left to right. What a word means depends on how
// it is looked at (frame_decode.h): one 15-bit pixel, four 4-bit palette
// indices, two 8-bit ones, or two thirds of a 24-bit pixel.
//
// A FrameRect is in frame buffer units, as the frame buffer is addressed:
// x and width in 16-bit words, y and height in lines.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace framegrab {

inline constexpr uint32_t FRAME_BUFFER_WORDS_ACROSS = 1024;
inline constexpr uint32_t FRAME_BUFFER_LINES = 512;
inline constexpr size_t FRAME_BUFFER_WORDS = size_t{FRAME_BUFFER_WORDS_ACROSS} * FRAME_BUFFER_LINES;
inline constexpr size_t FRAME_BUFFER_DUMP_BYTES = FRAME_BUFFER_WORDS * 2; // 1,048,576

struct FrameRect {
  uint32_t x = 0;      // left edge, words
  uint32_t y = 0;      // top line
  uint32_t width = 0;  // words
  uint32_t height = 0; // lines

  bool operator==(const FrameRect&) const = default;
};

// The whole frame buffer: 0,0,1024,512.
inline constexpr FrameRect WHOLE_FRAME_BUFFER{0, 0, FRAME_BUFFER_WORDS_ACROSS, FRAME_BUFFER_LINES};

// True when `rect` is not empty and lies wholly inside the frame buffer
// (no wrapping).
bool RectInside(const FrameRect& rect);

// The rectangle as people read it: "X,Y WxH", e.g. "640,0 16x64".
std::string RectText(const FrameRect& rect);

struct FrameBuffer {
  // FRAME_BUFFER_WORDS words, row after row; all 0 when made.
  std::vector<uint16_t> words = std::vector<uint16_t>(FRAME_BUFFER_WORDS, 0);

  uint16_t At(uint32_t x, uint32_t y) const { return words[size_t{y} * FRAME_BUFFER_WORDS_ACROSS + x]; }
  uint16_t& At(uint32_t x, uint32_t y) { return words[size_t{y} * FRAME_BUFFER_WORDS_ACROSS + x]; }
  const uint16_t* Row(uint32_t y) const { return words.data() + size_t{y} * FRAME_BUFFER_WORDS_ACROSS; }
  uint16_t* Row(uint32_t y) { return words.data() + size_t{y} * FRAME_BUFFER_WORDS_ACROSS; }
};

// A dump as a frame buffer. Fails (BadFormat) unless `bytes` holds exactly
// 1,048,576 bytes: "frame buffer dump: expected 1048576 bytes, found N".
base::Result<FrameBuffer> FrameBufferFromDump(std::span<const uint8_t> bytes);

// The frame buffer as a dump, 1,048,576 bytes.
std::vector<uint8_t> DumpBytes(const FrameBuffer& frame);

// Reads a dump file (refusing, before reading, a file larger than a dump:
// TooLarge). Errors carry the path.
base::Result<FrameBuffer> ReadDumpFile(const std::string& path);

// The words of `rect`, row after row. BadValue when the rectangle is not
// inside the frame buffer.
base::Result<std::vector<uint16_t>> CopyRect(const FrameBuffer& frame, const FrameRect& rect);

// Writes `words` (rect.width x rect.height, row after row) into the frame
// buffer at `rect`. BadValue, and nothing written, when the rectangle is not
// inside or `words` is not its size.
base::Status PasteRect(FrameBuffer& frame, const FrameRect& rect, std::span<const uint16_t> words);

} // namespace framegrab
