/*
 * Runs one snap as a straight line of link exchanges followed by a conversion that needs no link.
 * Each helper covers one exchange and turns a failed transfer into an error that names its step,
 * so Snap only has to pass failures on. The byte count worked out from the area ties the two
 * halves together, since it sets how much is received and how much is converted. The pixels land
 * in `received` first, which is why a transfer that breaks off leaves the picture untouched.
 */
#include "framegrab/core/snap.h"

#include <span>
#include <string>

#include "framegrab/core/frame_protocol.h"
#include "framegrab/core/pixel_conversion.h"
#include "link/comms.h"

namespace framegrab {
namespace {

using base::Error;
using base::ErrorCode;

// The reason is read from the link record, so this is called straight after the failed transfer,
// before the link is used again.
Error LinkError(const comms::LinkRecord& link, const std::string& step) {
  return Error(ErrorCode::Link, step + ": " + comms::LinkFailureText(comms::LastFailure(link)));
}

base::Status SelectFrameService(comms::LinkRecord& link) {
  if (!comms::SendMarvexComm(link, CMD_SELECT_SERVICE)) return LinkError(link, "select service");
  const auto answer = comms::SendByte(link, FRAME_SERVICE);
  if (!answer) return LinkError(link, "select service");
  if (*answer != 0)
    return Error(ErrorCode::Refused, "select service: expected answer 0, found " + std::to_string(*answer));
  // The first zero came back from sending the service number; this second one has to be received
  // separately.
  const auto reply = comms::RecByte(link);
  if (!reply) return LinkError(link, "select service");
  if (*reply != 0)
    return Error(ErrorCode::Refused, "select service: expected reply 0, found " + std::to_string(*reply));
  return {};
}

base::Result<SnapArea> DisplayedArea(comms::LinkRecord& link) {
  uint8_t reply[DISPLAY_MODE_REPLY_SIZE] = {};
  if (!comms::SendMarvexComm(link, CMD_DISPLAY_MODE) || !comms::RecBlock(link, reply))
    return LinkError(link, "display mode");
  return ParseDisplayMode(reply);
}

} // namespace

SnapBuffers::SnapBuffers() : received(MAX_SNAP_BYTES, 0), picture(InitialPicture()) {}

base::Result<SnapArea> Snap(comms::LinkRecord& link, const SnapRequest* manual, SnapBuffers& buffers) {
  if (auto selected = SelectFrameService(link); !selected) return selected.Failure();

  SnapArea area;
  if (manual != nullptr) {
    area = manual->Area();
  } else {
    auto displayed = DisplayedArea(link);
    if (!displayed) return displayed.Failure();
    area = *displayed;
  }
  // 320 x 240 pixels give 153,600 bytes at 15 bits and 230,400 at 24 bits (480 units, or 960
  // bytes, a row).
  const uint32_t count = ReceivedBytes(area);
  if (area.width == 0 || area.height == 0 || area.depth > DEPTH_24 || count > buffers.received.size())
    return Error(ErrorCode::BadValue, "snap: expected at most 1024 x 512 pixels of 15 or 24 bits, found " +
                                          std::to_string(area.width) + " x " + std::to_string(area.height) +
                                          " with depth flag " + std::to_string(area.depth));

  const auto request = BuildRectangleRequest(area);
  link.checksum = 0;
  if (!comms::SendMarvexComm(link, CMD_READ_FRAME_AREA) || !comms::SendBlock(link, request))
    return LinkError(link, "read frame-buffer area");
  // Limits both the receive and the conversion to this snap's bytes, so what a larger earlier snap
  // left further along stays out.
  const auto pixels = std::span(buffers.received).first(count);
  if (!comms::RecBlock(link, pixels)) return LinkError(link, "read frame-buffer area");
  (void)comms::SendMarvexComm(link, CMD_LEAVE_SERVICE);

  if (auto converted = ConvertPixels(pixels, area, buffers.picture); !converted) return converted.Failure();
  return area;
}

} // namespace framegrab
