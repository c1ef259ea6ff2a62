#include "framegrab/core/frame_protocol.h"

#include <string>

#include "base/byte_io.h"

namespace framegrab {

std::array<uint8_t, RECTANGLE_REQUEST_SIZE> BuildRectangleRequest(const SnapArea& area) {
  std::array<uint8_t, RECTANGLE_REQUEST_SIZE> request{};
  base::StoreU16BE(&request[0], area.x);
  base::StoreU16BE(&request[2], area.y);
  // At most 1536 for the widest snap, so it fits the field.
  base::StoreU16BE(&request[4], static_cast<uint16_t>(UnitsAcross(area)));
  base::StoreU16BE(&request[6], area.height);
  return request;
}

base::Result<SnapArea> ParseDisplayMode(std::span<const uint8_t> reply) {
  using base::Error;
  using base::ErrorCode;
  if (reply.size() < DISPLAY_MODE_REPLY_SIZE)
    return Error(ErrorCode::Truncated,
                 "display mode: expected 10 bytes, found " + std::to_string(reply.size()));
  SnapArea area;
  area.x = base::LoadU16BE(&reply[0]);
  area.y = base::LoadU16BE(&reply[2]);
  area.width = base::LoadU16BE(&reply[4]);
  area.height = base::LoadU16BE(&reply[6]);
  const uint8_t depth = reply[9];
  if (depth > DEPTH_24)
    return Error(ErrorCode::BadFormat,
                 "display mode: expected depth flag 0 or 1, found " + std::to_string(depth));
  area.depth = depth;
  if (area.width == 0 || area.height == 0)
    return Error(ErrorCode::BadFormat, "display mode: expected a displayed area, found " +
                                           std::to_string(area.width) + " x " + std::to_string(area.height));
  const uint32_t right = uint32_t{area.x} + UnitsAcross(area);
  const uint32_t bottom = uint32_t{area.y} + area.height;
  if (right > FRAME_UNITS_ACROSS || bottom > FRAME_LINES)
    return Error(ErrorCode::BadFormat,
                 "display mode: expected an area within the 1024 x 512 frame buffer, found " +
                     std::to_string(area.width) + " x " + std::to_string(area.height) +
                     (area.depth == DEPTH_24 ? " at 24 bits" : " at 15 bits") + " from (" +
                     std::to_string(area.x) + ", " + std::to_string(area.y) + ")");
  return area;
}

} // namespace framegrab
