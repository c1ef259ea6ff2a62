/*
 * Turns a picture into console frame buffer words in two steps. DecodePicture chooses a decoder by
 * the first two bytes of the file, and both decoders deliver the same form, red, green and blue
 * bytes with the top row first. FrameFromPicture packs that form into 16-bit words and crops what
 * does not fit. TestPattern makes the same form without a file. No state is kept between calls.
 */
#include "cartsim/frame_buffer.h"

#include <algorithm>
#include <cctype>

#include "base/bmp.h"
#include "base/integer_text.h"

namespace cartsim {

namespace {

// Large enough for any real picture, small enough that a hostile header
// cannot make us allocate without bound.
constexpr int64_t MAX_PICTURE_PIXELS = 4096 * 4096;

base::Error Fail(base::ErrorCode code, std::string message) { return base::Error(code, std::move(message)); }

base::Result<Picture> DecodeBmp(std::span<const uint8_t> file) {
  const base::Result<base::BmpLayout> layout = base::ReadBmpFile(file);
  if (!layout) return layout.Failure();
  const uint16_t bits = layout->bit_count;
  // Past this check a pixel is 3 or 4 whole bytes, which the bytewise copy below relies on.
  if ((bits != 24 && bits != 32) || (layout->compression != 0 && !(layout->compression == 3 && bits == 32)))
    return Fail(base::ErrorCode::Unsupported,
                "only uncompressed 24-bit and 32-bit BMP pictures are supported");
  const int32_t w = layout->width;
  // The row count is unsigned, so it is bounded before the cast below. The product is taken in 64
  // bits: 4096 x 4096 just passes, 4097 x 4096 does not.
  if (layout->rows > uint32_t{INT32_MAX} || int64_t{w} * layout->rows > MAX_PICTURE_PIXELS)
    return Fail(base::ErrorCode::BadFormat, "bad BMP picture size");
  const int32_t h = static_cast<int32_t>(layout->rows);
  const bool top_down = layout->row_order == base::BmpRowOrder::TopDown;
  const size_t bytes_per_pixel = bits / 8;
  // BMP rows are padded to a multiple of 4 bytes, so five 24-bit pixels (15 bytes) take 16.
  const size_t stride = layout->Stride();
  const uint32_t data_offset = layout->pixel_offset;
  Picture picture{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int32_t row = 0; row < h; ++row) {
    // A bottom-up file stores the last row first: with 240 rows, output row 0 comes from file row
    // 239.
    const int32_t src_row = top_down ? row : h - 1 - row;
    const uint8_t* src = file.data() + data_offset + stride * src_row;
    uint8_t* dst = picture.rgb.data() + static_cast<size_t>(row) * w * 3;
    for (int32_t x = 0; x < w; ++x, src += bytes_per_pixel, dst += 3) {
      // BMP stores blue first. The fourth byte of a 32-bit pixel is stepped over.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return picture;
}

// Reads one decimal field of a PPM header, skipping blanks and comments.
std::optional<int64_t> PpmNumber(std::span<const uint8_t> file, size_t& pos) {
  // A comment may be followed by blanks or another comment, so both are skipped until neither is
  // left.
  for (;;) {
    while (pos < file.size() && std::isspace(file[pos])) ++pos;
    if (pos < file.size() && file[pos] == '#') {
      while (pos < file.size() && file[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  const size_t start = pos;
  while (pos < file.size() && std::isdigit(file[pos])) ++pos;
  // Nine digits at most: a field of a real picture is far smaller.
  if (pos - start > 9) return std::nullopt;
  const auto value = base::ParseInteger<int64_t>(
      std::string_view(reinterpret_cast<const char*>(file.data()) + start, pos - start));
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}

base::Result<Picture> DecodePpm(std::span<const uint8_t> file) {
  // Skips the "P6" that DecodePicture has already matched.
  size_t pos = 2;
  const auto w = PpmNumber(file, pos);
  const auto h = PpmNumber(file, pos);
  const auto max = PpmNumber(file, pos);
  if (!w || !h || !max || pos >= file.size() || !std::isspace(file[pos]))
    return Fail(base::ErrorCode::BadFormat, "bad PPM header");
  // Exactly one blank ends the header. A further byte of value 10 or 32 is already pixel data.
  ++pos;
  if (*max != 255)
    return Fail(base::ErrorCode::Unsupported, "only PPM pictures with maximum value 255 are supported");
  // Each field has at most nine digits, so the product stays below 10^18 and fits in 64 bits.
  if (*w <= 0 || *h <= 0 || *w * *h > MAX_PICTURE_PIXELS)
    return Fail(base::ErrorCode::BadFormat, "bad PPM picture size");
  const size_t size = static_cast<size_t>(*w * *h * 3);
  // The header check left pos no greater than the file size, so this cannot wrap. Bytes after the
  // pixels are ignored.
  if (file.size() - pos < size)
    return Fail(base::ErrorCode::Truncated,
                "PPM pixel data is cut short: expected " + std::to_string(size) + " bytes");
  Picture picture{static_cast<int>(*w), static_cast<int>(*h),
                  std::vector<uint8_t>(file.begin() + pos, file.begin() + pos + size)};
  return picture;
}

} // namespace

base::Result<Picture> DecodePicture(std::span<const uint8_t> file) {
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return DecodeBmp(file);
  if (file.size() >= 2 && file[0] == 'P' && file[1] == '6') return DecodePpm(file);
  return Fail(base::ErrorCode::BadFormat, "not a BMP or binary PPM picture");
}

FrameBuffer FrameFromPicture(const Picture& picture, FrameDepth depth) {
  FrameBuffer frame;
  frame.depth = depth;
  // A 24-bit pixel takes one and a half words: 682 pixels are 2046 bytes, or 1023 words.
  const int max_width = depth == FrameDepth::Bits15 ? FRAME_WIDTH : FRAME_WIDTH * 2 / 3;
  const int w = std::min(picture.width, max_width);
  const int h = std::min(picture.height, FRAME_HEIGHT);
  frame.width = static_cast<uint16_t>(w);
  frame.height = static_cast<uint16_t>(h);
  for (int line = 0; line < h; ++line) {
    // Steps by the picture's full width, not the cropped one, or lines after the first would start
    // in the wrong place.
    const uint8_t* src = picture.rgb.data() + static_cast<size_t>(line) * picture.width * 3;
    if (depth == FrameDepth::Bits15) {
      for (int x = 0; x < w; ++x, src += 3)
        frame.At(x, line) =
            static_cast<uint16_t>((src[0] >> 3) | ((src[1] >> 3) << 5) | ((src[2] >> 3) << 10));
    } else {
      // Here i counts bytes: pixel 1's red is byte 3, the high half of word 1. Each store keeps
      // the word's other half.
      for (int i = 0; i < w * 3; ++i) {
        uint16_t& word = frame.At(i / 2, line);
        word = (i % 2 == 0) ? static_cast<uint16_t>((word & 0xFF00) | src[i])
                            : static_cast<uint16_t>((word & 0x00FF) | (src[i] << 8));
      }
    }
  }
  return frame;
}

Picture TestPattern() {
  constexpr int W = 320, H = 240;
  static constexpr uint8_t BARS[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t* px = &p.rgb[(static_cast<size_t>(y) * W + x) * 3];
      if (y < 160) {
        // Each bar is 40 pixels wide: x = 39 gives bar 0, x = 40 bar 1 and x = 319 bar 7.
        std::copy_n(BARS[x * 8 / W], 3, px);
      } else {
        // Dividing by W - 1 makes the last column reach exactly 255.
        const uint8_t grey = static_cast<uint8_t>(x * 255 / (W - 1));
        px[0] = px[1] = px[2] = grey;
      }
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) px[0] = px[1] = px[2] = 255;
      if (x >= 4 && x < 12 && y >= 4 && y < 12) px[0] = 255, px[1] = 0, px[2] = 0; // top-left marker
    }
  }
  return p;
}

} // namespace cartsim
