#pragma once

// Device-independent bitmaps, as the suite's pictures and icons keep them,
// and a widget that shows one.
//
// A DIB is a BMP file without its file header: an info header and palette
// (base/bmp.h reads them), and the pixel rows, which may live elsewhere.
// Supported: uncompressed 1-, 4- and 8-bit with palette, 16-bit 5-5-5
// (bit 15 unused, blue in the low bits), 24-bit (blue, green, red).

#include <cstdint>
#include <optional>
#include <span>

#include <QImage>
#include <QWidget>

#include "base/bmp.h"
#include "base/error.h"

namespace platform {

using DibFormat = base::BmpLayout;

// Reads the info header and palette. An error when the header is short,
// compressed, of an unsupported depth or of a size over 16384 pixels either
// way, or when the palette is cut short.
base::Result<DibFormat> ParseDibHeader(std::span<const uint8_t> info);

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
