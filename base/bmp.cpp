/*
 * Turns the headers of a BMP picture into a BmpLayout without touching the pixels. ReadBmpFile
 * checks the magic and the length, hands the bytes after the file header to ReadBmpInfo, and adds
 * the pixel offset once the rows are known to fit. ReadBmpInfo loads the fixed fields, rejects bad
 * ones, and only then walks the palette with a ByteReader. The first failed check ends the reading
 * with an Error.
 */
#include "base/bmp.h"

#include <algorithm>
#include <string>

#include "base/byte_io.h"

namespace base {
namespace {

constexpr size_t PIXEL_OFFSET_AT = 10;

// Offsets inside the info header.
constexpr size_t WIDTH_AT = 4;
constexpr size_t HEIGHT_AT = 8;
constexpr size_t PLANES_AT = 12;
constexpr size_t BITS_AT = 14;
constexpr size_t COMPRESSION_AT = 16;
constexpr size_t COLOURS_USED_AT = 32;

bool KnownDepth(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

Result<BmpLayout> ReadBmpInfo(std::span<const uint8_t> info) {
  // The unchecked loads below reach up to byte 35, so this length must be established first.
  if (info.size() < BMP_INFO_HEADER_SIZE)
    return Error(ErrorCode::Truncated, "picture header is " + std::to_string(info.size()) +
                                           " bytes, expected at least " +
                                           std::to_string(BMP_INFO_HEADER_SIZE));
  const uint8_t* p = info.data();
  BmpLayout layout;
  layout.info_size = LoadU32LE(p);
  const int32_t width = static_cast<int32_t>(LoadU32LE(p + WIDTH_AT));
  const int32_t height = static_cast<int32_t>(LoadU32LE(p + HEIGHT_AT));
  const uint16_t planes = LoadU16LE(p + PLANES_AT);
  layout.bit_count = LoadU16LE(p + BITS_AT);
  layout.compression = LoadU32LE(p + COMPRESSION_AT);
  const uint32_t colours_used = LoadU32LE(p + COLOURS_USED_AT);

  // A stored size below 40 would put the start of the palette inside the fixed fields.
  if (layout.info_size < BMP_INFO_HEADER_SIZE)
    return Error(ErrorCode::BadFormat, "picture header size " + std::to_string(layout.info_size) +
                                           ", expected at least " + std::to_string(BMP_INFO_HEADER_SIZE));
  if (planes != 1)
    return Error(ErrorCode::Unsupported,
                 "pictures of " + std::to_string(planes) + " planes are not supported");
  // INT32_MIN has no positive row count.
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return Error(ErrorCode::BadFormat, "picture size " + std::to_string(width) + " x " +
                                           std::to_string(height) + " is out of range");
  if (!KnownDepth(layout.bit_count))
    return Error(ErrorCode::Unsupported,
                 std::to_string(layout.bit_count) + "-bit pictures are not supported");
  layout.width = width;
  // Widened to 64 bits before the negation; a height of -480 gives 480 rows, top-down.
  layout.rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
  layout.row_order = height < 0 ? BmpRowOrder::TopDown : BmpRowOrder::BottomUp;

  size_t palette_entries = 0;
  if (layout.bit_count <= 8) {
    const size_t full = size_t{1} << layout.bit_count;
    // A count above what the depth can index is cut, not refused: at 4 bits, 0 gives 16 entries,
    // 10 gives 10 and 300 gives 16.
    palette_entries = colours_used == 0 ? full : std::min<size_t>(colours_used, full);
  }
  ByteReader reader(info);
  // The stored size locates the palette, so longer headers are stepped over. Landing exactly on
  // the end succeeds, which lets a header without a palette pass.
  if (!reader.Seek(layout.info_size))
    return Error(ErrorCode::Truncated, "picture header is cut short: expected " +
                                           std::to_string(layout.info_size) + " bytes, found " +
                                           std::to_string(info.size()));
  layout.palette.reserve(palette_entries);
  for (size_t i = 0; i < palette_entries; ++i) {
    const auto quad = reader.ReadU32LE();
    if (!quad)
      return Error(ErrorCode::Truncated, "palette has " + std::to_string(i) + " of " +
                                             std::to_string(palette_entries) + " colours");
    // Drops the fourth byte: bytes 10 20 30 FF load as 0xFF302010 and are kept as 0x00302010.
    layout.palette.push_back(*quad & 0x00FFFFFFu);
  }
  return layout;
}

Result<BmpLayout> ReadBmpFile(std::span<const uint8_t> file) {
  // Tested before the full length, so a short file of another kind is BadFormat, not Truncated.
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
    return Error(ErrorCode::BadFormat, "expected a BMP file starting with \"BM\"");
  if (file.size() < BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE)
    return Error(ErrorCode::Truncated, "BMP file is " + std::to_string(file.size()) +
                                           " bytes, expected at least " +
                                           std::to_string(BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE));
  Result<BmpLayout> layout = ReadBmpInfo(file.subspan(BMP_FILE_HEADER_SIZE));
  if (!layout) return layout;
  const uint32_t pixel_offset = LoadU32LE(file.data() + PIXEL_OFFSET_AT);
  // Stride * rows may not fit in size_t for hostile sizes: compare by division.
  const size_t stride = layout->Stride();
  // The offset is compared first because the unsigned subtraction would wrap for one past the end.
  // Rows of 3 pixels at 24 bits take 12 bytes, so 30 bytes after the offset hold 2 rows and a
  // picture of 3 is refused.
  if (pixel_offset > file.size() || layout->rows > (file.size() - pixel_offset) / stride)
    return Error(ErrorCode::Truncated,
                 "BMP pixel rows are cut short: expected " + std::to_string(layout->rows) + " rows of " +
                     std::to_string(stride) + " bytes from offset " + std::to_string(pixel_offset) +
                     " in a file of " + std::to_string(file.size()) + " bytes");
  layout->pixel_offset = pixel_offset;
  return layout;
}

} // namespace base
