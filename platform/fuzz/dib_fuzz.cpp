// Pictures from files: an info header with palette, then pixel rows. The
// first two bytes of the input say how much of it is the header part.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  const std::span<const uint8_t> rest(data + 2, size - 2);
  const base::Result<platform::DibFormat> format = platform::ParseDibHeader(rest.first(split));
  // Keep the work bounded: huge but valid sizes are not what this looks for.
  if (format && format->ImageSize() <= (size_t{1} << 22)) {
    const std::optional<QImage> image = platform::DibToImage(*format, rest.subspan(split));
    if (image && (image->width() != format->width || image->height() != int(format->rows))) __builtin_trap();
  }
  return 0;
}
