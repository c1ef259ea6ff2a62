/*
 * Turns uncompressed DIBs into 32-bit QImages and paints them in a widget. ParseDibHeader()
 * narrows what base::ReadBmpInfo() accepts to the sizes and depths handled here, and DibToImage()
 * decodes the pixel rows by that format. DibView keeps its own QImage; its setters only ask for a
 * repaint, which paintEvent() carries out later.
 */
#include "platform/dib.h"

#include <QPainter>

#include "base/byte_io.h"

namespace platform {
namespace {

constexpr int32_t MAX_SIDE = 16384;

// The OR fills the alpha byte with 0xFF, the value Format_RGB32 expects there.
QRgb PaletteColour(const DibFormat& format, size_t index) {
  return index < format.palette.size() ? (0xFF000000u | format.palette[index]) : qRgb(0, 0, 0);
}

} // namespace

base::Result<DibFormat> ParseDibHeader(std::span<const uint8_t> info) {
  base::Result<DibFormat> format = base::ReadBmpInfo(info);
  if (!format) return format;
  if (format->compression != 0)
    return base::Error(base::ErrorCode::Unsupported, "compressed or multi-plane pictures are not supported");
  if (format->width > MAX_SIDE || format->rows > uint32_t{MAX_SIDE}) {
    // The row count is unsigned, so the message puts the minus sign back for top-down pictures, in
    // 64 bits so that the negation cannot overflow.
    const int64_t height =
        format->row_order == base::BmpRowOrder::TopDown ? -int64_t{format->rows} : format->rows;
    return base::Error(base::ErrorCode::Unsupported, "picture size " + std::to_string(format->width) + " x " +
                                                         std::to_string(height) + " is out of range");
  }
  if (format->bit_count == 32)
    return base::Error(base::ErrorCode::Unsupported, "32-bit pictures are not supported");
  return format;
}

std::optional<QImage> DibToImage(const DibFormat& format, std::span<const uint8_t> bits) {
  // The loops below do not check bounds, so they depend on this comparison of sizes.
  if (format.width <= 0 || format.rows == 0 || bits.size() < format.ImageSize()) return std::nullopt;
  const int width = format.width;
  const int rows = static_cast<int>(format.rows);
  const size_t stride = format.Stride();
  QImage image(width, rows, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  for (int y = 0; y < rows; ++y) {
    // In a bottom-up picture of 3 rows, image row 0 comes from stored row 2.
    const int stored = format.row_order == base::BmpRowOrder::BottomUp ? rows - 1 - y : y;
    const uint8_t* row = bits.data() + stride * static_cast<size_t>(stored);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (format.bit_count) {
      case 1:
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        out[x] = PaletteColour(format, (row[x / 8] >> (7 - x % 8)) & 1);
        break;
      case 4:
        // Even pixels sit in the high half of the byte: x = 5 reads the low half of byte 2.
        out[x] = PaletteColour(format, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
        break;
      case 8:
        out[x] = PaletteColour(format, row[x]);
        break;
      case 16: {
        const uint16_t v = base::LoadU16LE(row + 2 * x);
        // 5 bits per channel widened to 8 by repeating the top bits.
        auto widen = [](int c) { return (c << 3) | (c >> 2); };
        // Widening keeps both ends of the range: 0 stays 0 and 31 becomes 248 | 7 = 255.
        out[x] = qRgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
        break;
      }
      case 24:
        out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      default:
        // Reached when a caller passes a format that has not gone through ParseDibHeader(), such
        // as one with 32 bits.
        return std::nullopt;
      }
    }
  }
  return image;
}

std::optional<QImage> DibToImage(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
  const base::Result<DibFormat> format = ParseDibHeader(info);
  if (!format) return std::nullopt;
  return DibToImage(*format, bits);
}

DibView::DibView(QWidget* parent) : QWidget(parent) {}

void DibView::SetPicture(QImage picture) {
  m_picture = std::move(picture);
  update();
}

void DibView::SetScaled(bool scaled) {
  m_scaled = scaled;
  update();
}

void DibView::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  QPainter painter(this);
  if (m_scaled) {
    // Stretches the picture to the whole widget without keeping its proportions.
    painter.drawImage(rect(), m_picture);
  } else {
    painter.drawImage(QPoint(0, 0), m_picture);
  }
}

} // namespace platform
