/*
 * Lays out a picture as a BMP, either in memory or straight into a file. Both ways take the same
 * header bytes and the same span of pixels, so their layout cannot drift apart. The headers state
 * the size the picture's dimensions call for, which is why the file writer first checks that
 * enough pixels are there.
 */
#include "framegrab/core/bmp_file.h"

#include <algorithm>
#include <span>

#include "base/byte_io.h"
#include "base/file_io.h"

namespace framegrab {

std::array<uint8_t, BMP_HEADERS_SIZE> BmpHeaders(const Picture& picture) {
  // Starting from zeros fills the reserved words, which are not stored below.
  std::array<uint8_t, BMP_HEADERS_SIZE> headers{};
  headers[0] = 'B';
  headers[1] = 'M';
  base::StoreU32LE(&headers[2], static_cast<uint32_t>(BMP_HEADERS_SIZE) + picture.ImageSize());
  base::StoreU32LE(&headers[10], BMP_HEADERS_SIZE);
  const auto info = InfoHeader(picture);
  std::copy(info.begin(), info.end(), headers.begin() + FILE_HEADER_SIZE);
  return headers;
}

namespace {

// Pixels beyond the image size are left out, and a short vector is never read past its end.
std::span<const uint8_t> ImageBytes(const Picture& picture) {
  return std::span(picture.pixels).first(std::min<size_t>(picture.ImageSize(), picture.pixels.size()));
}

} // namespace

std::vector<uint8_t> BmpFileBytes(const Picture& picture) {
  const auto headers = BmpHeaders(picture);
  const auto image = ImageBytes(picture);
  std::vector<uint8_t> file(headers.begin(), headers.end());
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

base::Status WriteBmpFile(const std::string& path, const Picture& picture) {
  if (picture.pixels.size() < picture.ImageSize())
    return base::Error(base::ErrorCode::BadValue, path + ": the picture is shorter than its header says");
  base::AtomicFile file;
  const auto headers = BmpHeaders(picture);
  if (!file.Open(path) || !file.Write(headers) || !file.Write(ImageBytes(picture)) || !file.Commit()) {
    // The reason is copied before Abort, so it describes the step that failed; the || chain stops
    // at the first one.
    std::string reason = file.Error();
    file.Abort();
    // The reason names the path already ("cannot write /x/y.bmp: ...").
    return base::Error(base::ErrorCode::Io, reason.empty() ? "cannot write " + path : reason);
  }
  return {};
}

} // namespace framegrab
