/*
 * Answers the display mode query and the area read from one stored frame, and returns without
 * touching the port for other codes. The console's faults can alter the mode reply but not the
 * area read.
 */
#include "cartsim/frame_service.h"

#include <vector>

#include "base/byte_io.h"
#include "cartsim/console.h"

namespace cartsim {

void FrameService::Run(uint8_t code, FirmwarePort& port) {
  if (code == CMD_DISPLAY_MODE) {
    uint8_t reply[10] = {};
    const bool huge = m_console.faults.huge_display;
    base::StoreU16BE(&reply[0], m_frame.x);
    base::StoreU16BE(&reply[2], m_frame.y);
    base::StoreU16BE(&reply[4], huge ? 0xFFFF : m_frame.width);
    base::StoreU16BE(&reply[6], huge ? 0xFFFF : m_frame.height);
    // Byte 8 keeps the 0 it was initialised with.
    reply[9] = huge ? 1 : static_cast<uint8_t>(m_frame.depth);
    port.WriteBytes(reply);
    return;
  }
  if (code == CMD_READ_FRAME_AREA) {
    uint8_t request[8];
    if (!port.ReadBytes(request)) return;
    const int x = base::LoadU16BE(&request[0]);
    const int y = base::LoadU16BE(&request[2]);
    const int width = base::LoadU16BE(&request[4]);
    const int height = base::LoadU16BE(&request[6]);
    // Width may exceed the 1024-word line; the column then wraps within the same line, so x = 1000
    // plus 100 reads column 76.
    if (width > MAX_READ_WORDS || height > FRAME_HEIGHT) return;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 2);
    for (int line = 0; line < height; ++line) {
      for (int i = 0; i < width; ++i)
        base::StoreU16LE(&row[i * 2], m_frame.At((x + i) % FRAME_WIDTH, (y + line) % FRAME_HEIGHT));
      if (!port.WriteBytes(row)) return;
    }
  }
}

} // namespace cartsim
