#include "framegrab/app/picture_file.h"

#include <cctype>
#include <span>

#include <QBuffer>
#include <QByteArray>

#include "base/file_io.h"
#include "framegrab/core/bmp_file.h"

namespace framegrab {

bool IsPngName(std::string_view path) {
  constexpr std::string_view PNG = ".png";
  if (path.size() < PNG.size()) return false;
  const std::string_view tail = path.substr(path.size() - PNG.size());
  for (size_t i = 0; i < PNG.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != PNG[i]) return false;
  return true;
}

base::Status SavePictureFile(const std::string& path, const Picture& picture, const QImage& image) {
  if (!IsPngName(path)) return WriteBmpFile(path, picture);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG"))
    return base::Error(base::ErrorCode::Unsupported, "cannot write " + path + ": PNG encoding failed");
  std::string error;
  if (!base::WriteFileAtomically(
          path,
          std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())),
          &error))
    return base::Error(base::ErrorCode::Io, error.empty() ? "cannot write " + path : error);
  return {};
}

} // namespace framegrab
