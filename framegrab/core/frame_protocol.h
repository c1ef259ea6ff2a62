#pragma once

// The frame grabber service of the cartridge (service 2) as a snap uses it.
//
//   0x01 select service: SendByte 2, answer 0; then RecByte 0.
//   0x13 display mode query: the cartridge sends the 10-byte display mode
//        reply below.
//   0x11 read frame-buffer area: the PC sends the 8-byte rectangle request
//        below; the cartridge sends units across x lines 16-bit units,
//        little-endian, rows top to bottom.
//   0x02 leave service.
//
// Rectangle request, big-endian fields:
//   0  X, left edge in frame buffer units
//   2  Y, top line
//   4  units across (UnitsAcross in snap_area.h)
//   6  H, lines
//
// Display mode reply, big-endian fields:
//   0  X of the displayed area, units
//   2  Y of the displayed area, line
//   4  W, pixels
//   6  H, lines
//   8  not used
//   9  depth flag: 0 15-bit, 1 24-bit

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "framegrab/core/snap_area.h"
#include "link/commands.h"

namespace framegrab {

inline constexpr uint8_t FRAME_SERVICE = comms::SERVICE_FRAME;
using comms::CMD_DISPLAY_MODE;
using comms::CMD_LEAVE_SERVICE;
using comms::CMD_READ_FRAME_AREA;
using comms::CMD_SELECT_SERVICE;

inline constexpr size_t RECTANGLE_REQUEST_SIZE = 8;
inline constexpr size_t DISPLAY_MODE_REPLY_SIZE = 10;

std::array<uint8_t, RECTANGLE_REQUEST_SIZE> BuildRectangleRequest(const SnapArea& area);

// The displayed area of a display mode reply. Fails (BadFormat) on a width
// or height of 0, a depth flag other than 0 or 1, or an area that reaches
// past the 1024 x 512 frame buffer, and (Truncated) on a short reply.
base::Result<SnapArea> ParseDisplayMode(std::span<const uint8_t> reply);

} // namespace framegrab
