#include "cardvault/core/icon_animation.h"

#include "cardvault/core/icon.h"

namespace cardvault {

uint32_t IconFrameVblanks(uint8_t icon_flag) {
  switch (IconFrameCount(icon_flag)) {
  case 2:
    return 16;
  case 3:
    return 11;
  default:
    return 0;
  }
}

uint32_t IconFramePeriodMs(uint8_t icon_flag) {
  return IconFrameVblanks(icon_flag) * 1000 / VBLANKS_PER_SECOND;
}

uint32_t IconFrameAt(uint8_t icon_flag, uint64_t elapsed_ms) {
  const uint32_t vblanks = IconFrameVblanks(icon_flag);
  if (vblanks == 0) return 0;
  // Counted in vertical blanks, so that the pace does not drift by the
  // rounding of a period in milliseconds.
  const uint64_t blanks = elapsed_ms * VBLANKS_PER_SECOND / 1000;
  return static_cast<uint32_t>(blanks / vblanks % IconFrameCount(icon_flag));
}

} // namespace cardvault
