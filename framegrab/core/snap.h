#pragma once

// One snap: a rectangle of the console's frame buffer copied over the link
// into a picture.
//
// Sequence: select the frame grabber service (0x01, 2; answers 0 and 0);
// for an auto snap, the display mode query (0x13) gives the area on
// display; read frame-buffer area (0x11) with the rectangle request; one
// RecBlock of the whole area; leave service (0x02, its result unused); then
// the conversion into the picture. The first failing step ends the snap and
// nothing more is sent.
//
// No memory is allocated during a snap: SnapBuffers are made once, large
// enough for the largest snap (MAX_SNAP_BYTES each).

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "framegrab/core/picture.h"
#include "framegrab/core/snap_area.h"
#include "framegrab/core/snap_request.h"

namespace comms {
struct LinkRecord;
}

namespace framegrab {

struct SnapBuffers {
  SnapBuffers();

  std::vector<uint8_t> received; // the pixel data as it arrives
  Picture picture;               // the new picture, built aside
};

// Runs a manual snap of `*manual`, or an auto snap of the displayed area
// when `manual` is null. On success `buffers.picture` holds the new picture
// and the area taken is returned. On failure the picture is as it was:
// Link (the link failed or was cancelled), Refused (the service answered
// other than 0), BadFormat (a display mode that cannot be taken) or
// BadValue (a request the buffers cannot hold).
base::Result<SnapArea> Snap(comms::LinkRecord& link, const SnapRequest* manual, SnapBuffers& buffers);

} // namespace framegrab
