#pragma once

// The Manual Snap parameters the dialog edits and a manual snap uses.

#include <cstdint>

#include "framegrab/core/snap_area.h"

namespace framegrab {

struct SnapRequest {
  uint16_t depth = DEPTH_15; // DEPTH_15 or DEPTH_24
  uint16_t x = 0;            // frame buffer units
  uint16_t y = 0;            // lines
  uint16_t width = 256;      // pixels
  uint16_t height = 240;     // lines

  SnapArea Area() const { return SnapArea{x, y, width, height, depth}; }
};

} // namespace framegrab
