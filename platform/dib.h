#pragma once

// Device-independent bitmaps, as the suite's pictures and icons keep them,
// and a widget that shows one.
//
// A DIB is an info header (40 bytes, little-endian: size, width, height,
// planes, bit count, compression, image size, x/y resolution, colours
// used, colours important) followed by its palette (4 bytes per entry:
// blue, green, red, 0), and the pixel rows. Rows are padded to 4 bytes and
// stored bottom-up when the height is positive, top-down when negative.
// Supported: uncompressed 1-, 4- and 8-bit with palette, 16-bit 5-5-5
// (bit 15 unused, blue in the low bits), 24-bit (blue, green, red).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

namespace platform {

inline constexpr size_t DIB_INFO_HEADER_SIZE = 40;

struct DibFormat {
  int32_t width = 0;
  int32_t height = 0; // positive: bottom-up rows
  uint16_t bit_count = 0;
  std::vector<uint32_t> palette; // 0x00RRGGBB per entry

  uint32_t Rows() const { return static_cast<uint32_t>(height < 0 ? -int64_t{height} : height); }
  // Bytes per stored row, padded to 4.
  size_t Stride() const { return ((size_t(width) * bit_count + 31) / 32) * 4; }
  size_t ImageSize() const { return Stride() * Rows(); }
};

// Reads the info header and palette. Nothing, with `error` set, when the
// header is short, compressed, of an unsupported depth or of a size over
// 16384 pixels either way, or when the palette is cut short.
std::optional<DibFormat> ParseDibHeader(std::span<const uint8_t> info, std::string* error = nullptr);

// The picture as an image, top row first. Nothing when `bits` is shorter
// than the format needs. A palette index past the palette shows black.
std::optional<QImage> DibToImage(const DibFormat& format, std::span<const uint8_t> bits);
std::optional<QImage> DibToImage(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// Shows one picture: unscaled at the top left corner, or scaled to fill
// the widget. SetPicture swaps the whole picture in (UI thread).
class DibView : public QWidget {
public:
  explicit DibView(QWidget* parent = nullptr);
  void SetPicture(QImage picture);
  const QImage& Picture() const { return m_picture; }
  void SetScaled(bool scaled);
  bool Scaled() const { return m_scaled; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage m_picture;
  bool m_scaled = false;
};

} // namespace platform
