// A display mode reply and the pixel data that follows it, as a hostile
// cartridge might send them: the reply is checked and the pixels converted
// without reading or writing past either buffer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "framegrab/core/frame_protocol.h"
#include "framegrab/core/pixel_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static framegrab::Picture picture = framegrab::InitialPicture();
  const std::span<const uint8_t> input(data, size);
  auto area = framegrab::ParseDisplayMode(input);
  if (!area || size < framegrab::DISPLAY_MODE_REPLY_SIZE) return 0;
  (void)framegrab::ConvertPixels(input.subspan(framegrab::DISPLAY_MODE_REPLY_SIZE), *area, picture);
  return 0;
}
