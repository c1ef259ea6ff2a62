// A TIM file as a hostile one might be: read without reading past the
// bytes; what is read is placed, shown through its own palette and written
// again, and the written file reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framegrab/core/frame_source.h"
#include "framegrab/core/tim_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static framegrab::FrameBuffer frame;
  static framegrab::DecodedImage image;
  const std::span<const uint8_t> input(data, size);
  auto tim = framegrab::ParseTim(input);
  if (!tim) return 0;
  framegrab::PlaceTim(*tim, frame);
  if (!framegrab::DecodeRect(frame, tim->image_rect, framegrab::TimDecodeOptions(*tim), image)) std::abort();
  auto again = framegrab::ParseTim(framegrab::TimFileBytes(*tim));
  if (!again || again->image_words != tim->image_words || again->clut_words != tim->clut_words) std::abort();
  (void)framegrab::FrameSourceFromBytes("fuzz", input);
  return 0;
}
