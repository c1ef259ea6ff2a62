/*
 * Moves frame buffer contents between dump bytes, files and rectangles of words. At and Row do no
 * bounds checks, so the rectangle copies rely on RectInside before they touch a word. Rectangles
 * here do not wrap at the edges; one that crosses an edge is an error.
 */
#include "framegrab/core/frame_buffer.h"

#include <algorithm>

#include "base/byte_io.h"
#include "base/file_io.h"

namespace framegrab {

bool RectInside(const FrameRect& rect) {
  // The position is tested before it is subtracted, so the differences cannot go below zero.
  // Comparing with the room left also avoids x + width, which could overflow: at x 1020 a width of
  // 4 passes and 5 fails.
  return rect.width > 0 && rect.height > 0 && rect.x < FRAME_BUFFER_WORDS_ACROSS &&
         rect.y < FRAME_BUFFER_LINES && rect.width <= FRAME_BUFFER_WORDS_ACROSS - rect.x &&
         rect.height <= FRAME_BUFFER_LINES - rect.y;
}

std::string RectText(const FrameRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
         std::to_string(rect.height);
}

base::Result<FrameBuffer> FrameBufferFromDump(std::span<const uint8_t> bytes) {
  // The loop below reads a fixed number of words whatever the span's length, so anything but the
  // exact size has to stop here.
  if (bytes.size() != FRAME_BUFFER_DUMP_BYTES)
    return base::Error(base::ErrorCode::BadFormat, "frame buffer dump: expected " +
                                                       std::to_string(FRAME_BUFFER_DUMP_BYTES) +
                                                       " bytes, found " + std::to_string(bytes.size()));
  FrameBuffer frame;
  // Words are built from bytes, low byte first, so the result does not depend on the host's byte
  // order: 34 12 becomes 0x1234.
  for (size_t i = 0; i < FRAME_BUFFER_WORDS; ++i) frame.words[i] = base::LoadU16LE(bytes.data() + i * 2);
  return frame;
}

std::vector<uint8_t> DumpBytes(const FrameBuffer& frame) {
  std::vector<uint8_t> bytes(FRAME_BUFFER_DUMP_BYTES);
  for (size_t i = 0; i < FRAME_BUFFER_WORDS; ++i) base::StoreU16LE(bytes.data() + i * 2, frame.words[i]);
  return bytes;
}

base::Result<FrameBuffer> ReadDumpFile(const std::string& path) {
  // The limit is exactly one dump, so a larger file fails in the read and a smaller one in the
  // size check after it.
  auto bytes = base::ReadWholeFile(path, FRAME_BUFFER_DUMP_BYTES);
  if (!bytes) return bytes.Failure().In(path);
  auto frame = FrameBufferFromDump(*bytes);
  if (!frame) return frame.Failure().In(path);
  return frame;
}

base::Result<std::vector<uint16_t>> CopyRect(const FrameBuffer& frame, const FrameRect& rect) {
  if (!RectInside(rect))
    return base::Error(base::ErrorCode::BadValue,
                       "rectangle " + RectText(rect) + " is not inside the 1024 x 512 frame buffer");
  std::vector<uint16_t> words(size_t{rect.width} * rect.height);
  // Source lines lie 1024 words apart while the result is packed: for a rectangle 16 words wide,
  // row 2 starts at word 32 of the result.
  for (uint32_t row = 0; row < rect.height; ++row)
    std::copy_n(frame.Row(rect.y + row) + rect.x, rect.width, words.begin() + size_t{row} * rect.width);
  return words;
}

base::Status PasteRect(FrameBuffer& frame, const FrameRect& rect, std::span<const uint16_t> words) {
  if (!RectInside(rect))
    return base::Error(base::ErrorCode::BadValue,
                       "rectangle " + RectText(rect) + " is not inside the 1024 x 512 frame buffer");
  // Both checks come before the first write, so a refused paste leaves the frame buffer unchanged.
  if (words.size() != size_t{rect.width} * rect.height)
    return base::Error(base::ErrorCode::BadValue, "rectangle " + RectText(rect) + ": expected " +
                                                      std::to_string(size_t{rect.width} * rect.height) +
                                                      " words, found " + std::to_string(words.size()));
  for (uint32_t row = 0; row < rect.height; ++row)
    std::copy_n(words.begin() + size_t{row} * rect.width, rect.width, frame.Row(rect.y + row) + rect.x);
  return {};
}

} // namespace framegrab
