#include "cardvault/app/icon_image.h"

#include "cardvault/core/icon.h"
#include "platform/dib.h"

namespace cardvault {

QImage IconImage(std::span<const uint8_t> header) {
  const std::vector<uint8_t> bmp = MakeIconBmp(header, 1);
  if (bmp.empty()) return QImage();
  const std::span<const uint8_t> all(bmp);
  const auto image =
      platform::DibToImage(all.subspan(BMP_FILE_HEADER_SIZE, ICON_BMP_HEADER_SIZE - BMP_FILE_HEADER_SIZE),
                           all.subspan(ICON_BMP_HEADER_SIZE));
  return image ? image->convertToFormat(QImage::Format_RGB888) : QImage();
}

} // namespace cardvault
