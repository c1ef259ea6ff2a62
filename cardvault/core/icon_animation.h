#pragma once

// How the console animates a save's icon in its card screen: the icon
// display flag (save header byte 2, save_header.h) gives the frame count in
// its low two bits (IconFrameCount), and the count sets the pace:
//   1 frame   still
//   2 frames  each shown for 16 vertical blanks
//   3 frames  each shown for 11 vertical blanks
// at 60 vertical blanks a second: 2 frames change every 266 ms, 3 frames
// every 183 ms.

#include <cstdint>

namespace cardvault {

inline constexpr uint32_t VBLANKS_PER_SECOND = 60;

// Vertical blanks each frame of the flag's icon stays; 0 for a still icon.
uint32_t IconFrameVblanks(uint8_t icon_flag);
// The same in milliseconds (rounded down); 0 for a still icon.
uint32_t IconFramePeriodMs(uint8_t icon_flag);
// The frame (0 to count - 1) shown `elapsed_ms` after the animation started.
uint32_t IconFrameAt(uint8_t icon_flag, uint64_t elapsed_ms);

} // namespace cardvault
