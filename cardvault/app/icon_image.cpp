#include "cardvault/app/icon_image.h"

#include <algorithm>

#include "cardvault/core/icon.h"
#include "cardvault/core/save_header.h"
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

std::vector<QImage> IconImages(std::span<const uint8_t> header, uint32_t frames) {
  std::vector<QImage> images;
  if (header.size() < HEADER_ICON_FRAMES) return images;
  // Each frame in turn in the first frame's place, with the same palette.
  std::vector<uint8_t> one(HEADER_ICON_FRAMES + ICON_FRAME_SIZE);
  std::copy_n(header.begin(), HEADER_ICON_FRAMES, one.begin());
  for (uint32_t k = 0; k < frames; ++k) {
    const size_t at = HEADER_ICON_FRAMES + ICON_FRAME_SIZE * k;
    if (header.size() < at + ICON_FRAME_SIZE) break;
    std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(at), ICON_FRAME_SIZE,
                one.begin() + HEADER_ICON_FRAMES);
    images.push_back(IconImage(one));
  }
  return images;
}

} // namespace cardvault
