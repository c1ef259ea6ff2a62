#pragma once

// Service 2, the frame grabber.
//
//   0x13 display mode query: sends 10 bytes: X, Y (frame buffer words and
//        lines), W (pixels), H (lines), each 16-bit big-endian, then a byte 0
//        and the depth flag (0 = 15-bit, 1 = 24-bit).
//   0x11 read frame-buffer area: reads an 8-byte request, X, Y, width in
//        frame buffer words, H, each 16-bit big-endian; sends width x H
//        words, rows top to bottom, each word little-endian. Coordinates
//        wrap at the frame buffer's edges as the console's own do. A request
//        wider than 1536 words (a row of 1024 24-bit pixels) or taller than
//        512 lines is refused: nothing is sent.

#include "cartsim/frame_buffer.h"
#include "cartsim/service.h"
#include "link/commands.h"

namespace cartsim {

using comms::CMD_DISPLAY_MODE;
using comms::CMD_READ_FRAME_AREA;
// Widest area read 0x11 serves, in words: 1024 pixels of 24 bits.
inline constexpr int MAX_READ_WORDS = FRAME_WIDTH * 3 / 2;

class FrameService final : public Service {
public:
  FrameService(const Console& console, FrameBuffer frame) : m_console(console), m_frame(std::move(frame)) {}

  void Run(uint8_t code, FirmwarePort& port) override;

  FrameBuffer& Frame() { return m_frame; }

private:
  const Console& m_console; // for its faults
  FrameBuffer m_frame;
};

} // namespace cartsim
