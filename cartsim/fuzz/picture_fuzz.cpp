// Picture files given to cartsim are outside input: decoding any bytes must
// stay within them, and a decoded picture must fit the frame buffer.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "cartsim/frame_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto picture = cartsim::DecodePicture(std::span(data, size));
  if (!picture) return 0;
  if (picture->rgb.size() != static_cast<size_t>(picture->width) * picture->height * 3) std::abort();
  const cartsim::FrameBuffer frame = cartsim::FrameFromPicture(*picture, cartsim::FrameDepth::Bits24);
  if (frame.width > 682 || frame.height > 512) std::abort();
  return 0;
}
