/*
 * Converts TIM bytes to a TimImage and back, and moves such an image into and out of a frame
 * buffer. Parsing runs one reader forward through the header, the optional palette block and the
 * pixel block, and stops at the first error; writing puts out the same parts in the same order. A
 * TimImage must keep each rectangle and its words in step, because the writer takes a block's
 * length from the words and its width and height from the rectangle.
 */
#include "framegrab/core/tim_file.h"

#include "base/byte_io.h"
#include "base/file_io.h"

namespace framegrab {
namespace {

// Holds one parsed block until ParseTim moves its parts into the palette or the pixel fields.
struct Block {
  FrameRect rect;
  std::vector<uint16_t> words;
};

base::Error Bad(base::ErrorCode code, const std::string& message) {
  return base::Error(code, "TIM file: " + message);
}

// One block at the reader's position. `last` allows the pixel block's
// wrong length field when the file ends exactly where the size says.
base::Result<Block> ReadBlock(base::ByteReader& reader, const char* what, bool last) {
  const size_t start = reader.Position();
  auto length = reader.ReadU32LE();
  auto x = reader.ReadU16LE();
  auto y = reader.ReadU16LE();
  auto width = reader.ReadU16LE();
  auto height = reader.ReadU16LE();
  // Testing the last field covers all five. With 3 bytes left, for instance, the length fails, and
  // even if x still gets 2 bytes there is at most 1 for y, width and height.
  if (!height)
    return Bad(base::ErrorCode::Truncated, std::string(what) + " block header: expected 12 bytes at offset " +
                                               std::to_string(start) + ", found " +
                                               std::to_string(reader.Size() - start));
  Block block{FrameRect{*x, *y, *width, *height}, {}};
  if (*width == 0 || *height == 0)
    return Bad(base::ErrorCode::BadFormat,
               std::string(what) + " block is empty (" + RectText(block.rect) + ")");
  if (!RectInside(block.rect))
    return Bad(base::ErrorCode::BadFormat, std::string(what) + " block at " + RectText(block.rect) +
                                               " reaches past the 1024 x 512 frame buffer");
  // The two checks above bound this product to the frame buffer's 1,048,576 bytes. A 16 x 1
  // palette has 32 bytes of data and an expected length of 44.
  const size_t data_bytes = size_t{*width} * *height * 2;
  const size_t expected = TIM_BLOCK_HEADER_SIZE + data_bytes;
  // Measured before the data is read, while the reader stands right behind the block header. A 64
  // x 64 pixel block needs exactly 8192 bytes left; with one more, a wrong length field is
  // refused.
  const bool ends_here = reader.Remaining() == data_bytes;
  if (*length != expected && !(last && ends_here))
    return Bad(base::ErrorCode::BadFormat, std::string(what) + " block length: expected " +
                                               std::to_string(expected) + " bytes for " +
                                               RectText(block.rect) + ", found " + std::to_string(*length));
  auto data = reader.ReadBytes(data_bytes);
  if (!data)
    return Bad(base::ErrorCode::Truncated, std::string(what) + " block: expected " +
                                               std::to_string(data_bytes) + " bytes of data, found " +
                                               std::to_string(reader.Remaining()));
  block.words.resize(size_t{*width} * *height);
  // Each word is put together from its two bytes, so the result does not depend on the host's byte
  // order.
  for (size_t i = 0; i < block.words.size(); ++i) block.words[i] = base::LoadU16LE(data->data() + i * 2);
  return block;
}

// `words` must hold width x height entries, or the length field would contradict the sizes after
// it. The casts lose nothing for a rectangle inside the frame buffer.
void WriteBlock(base::ByteWriter& writer, const FrameRect& rect, const std::vector<uint16_t>& words) {
  writer.WriteU32LE(static_cast<uint32_t>(TIM_BLOCK_HEADER_SIZE + words.size() * 2));
  writer.WriteU16LE(static_cast<uint16_t>(rect.x));
  writer.WriteU16LE(static_cast<uint16_t>(rect.y));
  writer.WriteU16LE(static_cast<uint16_t>(rect.width));
  writer.WriteU16LE(static_cast<uint16_t>(rect.height));
  for (uint16_t word : words) writer.WriteU16LE(word);
}

} // namespace

const char* TimModeName(TimMode mode) {
  // There is no default label, so compilers can warn when a mode is added and not handled. The
  // return after the switch serves values outside the enum.
  switch (mode) {
  case TimMode::Bits4:
    return "4-bit";
  case TimMode::Bits8:
    return "8-bit";
  case TimMode::Bits16:
    return "16-bit";
  case TimMode::Bits24:
    return "24-bit";
  case TimMode::Mixed:
    return "mixed";
  }
  return "?";
}

ViewDepth TimViewDepth(TimMode mode) {
  switch (mode) {
  case TimMode::Bits4:
    return ViewDepth::Bits4;
  case TimMode::Bits8:
    return ViewDepth::Bits8;
  case TimMode::Bits24:
    return ViewDepth::Bits24;
  case TimMode::Bits16:
  case TimMode::Mixed:
    return ViewDepth::Bits15;
  }
  return ViewDepth::Bits15;
}

// Mixed is never returned, so going from mixed to a view depth and back ends at 16-bit.
TimMode TimModeFor(ViewDepth depth) {
  switch (depth) {
  case ViewDepth::Bits4:
    return TimMode::Bits4;
  case ViewDepth::Bits8:
    return TimMode::Bits8;
  case ViewDepth::Bits15:
    return TimMode::Bits16;
  case ViewDepth::Bits24:
    return TimMode::Bits24;
  }
  return TimMode::Bits16;
}

DecodeOptions TimDecodeOptions(const TimImage& tim) {
  DecodeOptions options;
  options.depth = TimViewDepth(tim.mode);
  if (tim.has_clut) {
    options.clut_x = tim.clut_rect.x;
    options.clut_y = tim.clut_rect.y;
  }
  return options;
}

bool LooksLikeTim(std::span<const uint8_t> bytes) {
  // The size test comes first, because the load reads four bytes.
  return bytes.size() >= 4 && base::LoadU32LE(bytes.data()) == TIM_ID;
}

base::Result<TimImage> ParseTim(std::span<const uint8_t> bytes) {
  base::ByteReader reader(bytes);
  auto id = reader.ReadU32LE();
  auto flags = reader.ReadU32LE();
  // A wrong id is reported ahead of a short header: a 6-byte text file is BadFormat, not
  // Truncated. Under 4 bytes there is no id to compare, the flags fail too, and the next test
  // reports it.
  if (id && *id != TIM_ID) return Bad(base::ErrorCode::BadFormat, "expected the id 10 00 00 00 at the start");
  if (!flags)
    return Bad(base::ErrorCode::Truncated,
               "expected a header of 8 bytes, found " + std::to_string(bytes.size()));
  // Flags of 0x09 mean mode 1 (8-bit) with a palette block, and 0x02 means 16-bit without one.
  const uint32_t mode = *flags & 7;
  if (mode > static_cast<uint32_t>(TimMode::Mixed))
    return Bad(base::ErrorCode::Unsupported, "pixel mode " + std::to_string(mode) + " (expected 0 to 4)");
  TimImage tim;
  tim.mode = static_cast<TimMode>(mode);
  tim.has_clut = (*flags & TIM_FLAG_CLUT) != 0;
  if (tim.has_clut) {
    // The pixel block still has to follow, so the allowance for a wrong length in the last block
    // does not apply here.
    auto clut = ReadBlock(reader, "palette", false);
    if (!clut) return clut.Failure();
    tim.clut_rect = clut->rect;
    // The picture's palette starts at the block's position and runs along
    // its line, also past a block narrower than 16 or 256 entries.
    const uint32_t entries = PaletteEntries(TimViewDepth(tim.mode));
    // ReadBlock has only checked the block's own width. An 8-bit picture with a 16-word block at x
    // 800 would need words up to 1056 and is refused, while a 4-bit one ends at 816 and passes.
    if (entries > 0 && tim.clut_rect.x + entries > FRAME_BUFFER_WORDS_ACROSS)
      return Bad(base::ErrorCode::BadFormat, "a palette of " + std::to_string(entries) + " entries at " +
                                                 std::to_string(tim.clut_rect.x) + "," +
                                                 std::to_string(tim.clut_rect.y) +
                                                 " reaches past the 1024 x 512 frame buffer");
    tim.clut_words = std::move(clut->words);
  }
  auto image = ReadBlock(reader, "pixel", true);
  if (!image) return image.Failure();
  tim.image_rect = image->rect;
  tim.image_words = std::move(image->words);
  // Needs the mode and the rectangle set above. One word is 2 bytes, and 1 x 2 / 3 rounds down to
  // 0; two words give one pixel.
  if (TimPictureWidth(tim) == 0)
    return Bad(base::ErrorCode::BadFormat,
               "a 24-bit picture 1 word wide holds no whole pixel (" + RectText(tim.image_rect) + ")");
  return tim;
}

base::Result<TimImage> ReadTimFile(const std::string& path) {
  auto bytes = base::ReadWholeFile(path, TIM_MAX_FILE_SIZE);
  if (!bytes) return bytes.Failure().In(path);
  auto tim = ParseTim(*bytes);
  if (!tim) return tim.Failure().In(path);
  return tim;
}

void PlaceTim(const TimImage& tim, FrameBuffer& frame) {
  // The palette goes first, so where the two rectangles overlap the picture's words win.
  if (tim.has_clut) (void)PasteRect(frame, tim.clut_rect, tim.clut_words);
  (void)PasteRect(frame, tim.image_rect, tim.image_words);
}

base::Result<TimImage> TimFromFrame(const FrameBuffer& frame, const FrameRect& rect, ViewDepth depth,
                                    uint32_t clut_x, uint32_t clut_y) {
  auto image = CopyRect(frame, rect);
  if (!image) return image.Failure();
  if (PictureWidth(rect.width, depth) == 0)
    return base::Error(base::ErrorCode::BadValue,
                       "rectangle " + RectText(rect) + " holds no whole 24-bit pixel (3 bytes each)");
  TimImage tim;
  tim.mode = TimModeFor(depth);
  tim.image_rect = rect;
  tim.image_words = std::move(*image);
  const uint32_t entries = PaletteEntries(depth);
  if (entries > 0) {
    // Just the one palette the picture is viewed through, on a single line. 256 entries at x 768
    // still fit, since they end at 1024.
    const FrameRect clut_rect{clut_x, clut_y, entries, 1};
    auto clut = CopyRect(frame, clut_rect);
    if (!clut)
      return base::Error(base::ErrorCode::BadValue,
                         "palette of " + std::to_string(entries) + " entries at " + std::to_string(clut_x) +
                             "," + std::to_string(clut_y) + " is not inside the 1024 x 512 frame buffer");
    tim.has_clut = true;
    tim.clut_rect = clut_rect;
    tim.clut_words = std::move(*clut);
  }
  return tim;
}

std::vector<uint8_t> TimFileBytes(const TimImage& tim) {
  std::vector<uint8_t> bytes;
  // Counts two block headers in any case; without a palette 12 bytes of the reserve stay unused.
  bytes.reserve(TIM_HEADER_SIZE + 2 * TIM_BLOCK_HEADER_SIZE +
                (tim.clut_words.size() + tim.image_words.size()) * 2);
  base::ByteWriter writer(bytes);
  writer.WriteU32LE(TIM_ID);
  // Built from the mode and the palette bit alone, so stray higher bits of a file that was read
  // are not written back.
  writer.WriteU32LE(static_cast<uint32_t>(tim.mode) | (tim.has_clut ? TIM_FLAG_CLUT : 0));
  if (tim.has_clut) WriteBlock(writer, tim.clut_rect, tim.clut_words);
  WriteBlock(writer, tim.image_rect, tim.image_words);
  return bytes;
}

base::Status WriteTimFile(const std::string& path, const TimImage& tim) {
  return base::WriteFileAtomically(path, TimFileBytes(tim));
}

} // namespace framegrab
