#include "soundscope/core/pitch.h"

#include <cmath>

#include "common/number_text.h"

namespace soundscope {

uint32_t RateFromPitch(uint32_t pitch) {
  constexpr double FACTOR = 44100.0 / 4096.0;
  // The default rounding mode rounds halves to even.
  return static_cast<uint32_t>(std::nearbyint(pitch * FACTOR));
}

std::string RateText(uint32_t rate) {
  std::string text;
  common::FormatDecimal(rate, 5, common::DECIMAL_NO_ZEROS | common::DECIMAL_BLANK_ZEROS, text);
  text += "Hz";
  return text;
}

} // namespace soundscope
