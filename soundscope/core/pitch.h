#pragma once

// Playback rate from the console's pitch value, and the rate text of the
// status bar.

#include <cstdint>
#include <string>

namespace soundscope {

inline constexpr uint32_t MAX_PITCH = 4096; // 44100 samples per second
inline constexpr uint32_t START_RATE = 44100;

// pitch * 44100 / 4096 in double precision, rounded to the nearest integer
// (halves to even): 1024 gives 11025, 1 gives 11.
uint32_t RateFromPitch(uint32_t pitch);

// "44100Hz", "11025Hz", "0Hz".
std::string RateText(uint32_t rate);

} // namespace soundscope
