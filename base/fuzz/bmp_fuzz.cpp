// BMP files come from users: any bytes are read without a crash, and a
// layout that is accepted describes pixel rows inside the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const base::Result<base::BmpLayout> layout = base::ReadBmpFile(file);
  if (layout) {
    if (layout->pixel_offset > size || layout->ImageSize() > size - layout->pixel_offset) __builtin_trap();
    if (layout->bit_count <= 8 && layout->palette.empty()) __builtin_trap();
  }
  if (size > base::BMP_FILE_HEADER_SIZE) (void)base::ReadBmpInfo(file.subspan(base::BMP_FILE_HEADER_SIZE));
  return 0;
}
