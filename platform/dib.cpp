#include "platform/dib.h"

#include <QPainter>

#include "base/byte_io.h"

namespace platform {
namespace {

constexpr int32_t MAX_SIDE = 16384;

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

QRgb PaletteColour(const DibFormat& format, size_t index) {
  return index < format.palette.size() ? (0xFF000000u | format.palette[index]) : qRgb(0, 0, 0);
}

} // namespace

std::optional<DibFormat> ParseDibHeader(std::span<const uint8_t> info, std::string* error) {
  if (info.size() < DIB_INFO_HEADER_SIZE) {
    Fail(error, "picture header is " + std::to_string(info.size()) + " bytes, expected at least 40");
    return std::nullopt;
  }
  // Offsets: 0 header size, 4 width, 8 height, 12 planes, 14 bit count,
  // 16 compression, 20 image size, 24/28 resolution, 32 colours used.
  const uint8_t* p = info.data();
  const uint32_t header_size = base::LoadU32LE(p);
  const uint16_t planes = base::LoadU16LE(p + 12);
  const uint32_t compression = base::LoadU32LE(p + 16);
  const uint32_t colours_used = base::LoadU32LE(p + 32);
  DibFormat format;
  format.width = static_cast<int32_t>(base::LoadU32LE(p + 4));
  format.height = static_cast<int32_t>(base::LoadU32LE(p + 8));
  format.bit_count = base::LoadU16LE(p + 14);
  if (header_size < DIB_INFO_HEADER_SIZE) {
    Fail(error, "picture header size " + std::to_string(header_size) + ", expected at least 40");
    return std::nullopt;
  }
  if (planes != 1 || compression != 0) {
    Fail(error, "compressed or multi-plane pictures are not supported");
    return std::nullopt;
  }
  if (format.width <= 0 || format.width > MAX_SIDE || format.height == 0 || format.height < -MAX_SIDE ||
      format.height > MAX_SIDE) {
    Fail(error, "picture size " + std::to_string(format.width) + " x " + std::to_string(format.height) +
                    " is out of range");
    return std::nullopt;
  }
  size_t palette_entries = 0;
  switch (format.bit_count) {
  case 1:
  case 4:
  case 8: {
    const size_t full = size_t{1} << format.bit_count;
    palette_entries = colours_used == 0 ? full : std::min<size_t>(colours_used, full);
    break;
  }
  case 16:
  case 24:
    break;
  default:
    Fail(error, std::to_string(format.bit_count) + "-bit pictures are not supported");
    return std::nullopt;
  }
  base::ByteReader reader(info);
  if (!reader.Seek(header_size)) {
    Fail(error, "picture header is cut short");
    return std::nullopt;
  }
  for (size_t i = 0; i < palette_entries; ++i) {
    const auto quad = reader.ReadU32LE();
    if (!quad) {
      Fail(error, "palette has " + std::to_string(i) + " of " + std::to_string(palette_entries) + " colours");
      return std::nullopt;
    }
    format.palette.push_back(*quad & 0x00FFFFFFu);
  }
  return format;
}

std::optional<QImage> DibToImage(const DibFormat& format, std::span<const uint8_t> bits) {
  if (format.width <= 0 || format.height == 0 || bits.size() < format.ImageSize()) return std::nullopt;
  const int width = format.width;
  const int rows = static_cast<int>(format.Rows());
  const size_t stride = format.Stride();
  QImage image(width, rows, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  for (int y = 0; y < rows; ++y) {
    const int stored = format.height > 0 ? rows - 1 - y : y;
    const uint8_t* row = bits.data() + stride * static_cast<size_t>(stored);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (format.bit_count) {
      case 1:
        out[x] = PaletteColour(format, (row[x / 8] >> (7 - x % 8)) & 1);
        break;
      case 4:
        out[x] = PaletteColour(format, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
        break;
      case 8:
        out[x] = PaletteColour(format, row[x]);
        break;
      case 16: {
        const uint16_t v = base::LoadU16LE(row + 2 * x);
        // 5 bits per channel widened to 8 by repeating the top bits.
        auto widen = [](int c) { return (c << 3) | (c >> 2); };
        out[x] = qRgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
        break;
      }
      case 24:
        out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      default:
        return std::nullopt;
      }
    }
  }
  return image;
}

std::optional<QImage> DibToImage(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
  const std::optional<DibFormat> format = ParseDibHeader(info);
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
    painter.drawImage(rect(), m_picture);
  } else {
    painter.drawImage(QPoint(0, 0), m_picture);
  }
}

} // namespace platform
