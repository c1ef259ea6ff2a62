#pragma once

// The rectangle of `frame grab --rect X,Y,W,H`: decimal numbers, X and Y in
// frame buffer units, W and H in pixels and lines, checked and rounded the
// way the Manual Snap dialog checks what is typed (X 0 to 1024, Y 0 to 512,
// W 1 to 1024, H 1 to 512). W counts pixels at either depth, so a 24-bit
// row spans W x 1.5 units; an area that runs past the right or bottom edge
// wraps around to the left or top, as the cartridge reads the console's
// frame buffer. The largest, 0,0,1024,512 at 24 bits, reads 1536 units of
// each line: the whole line, then its first 512 units again.

#include <string>

#include "base/error.h"
#include "framegrab/core/snap_request.h"

namespace cartctl {

// A BadValue error names the field and what was found.
base::Result<framegrab::SnapRequest> ParseRect(const std::string& text, bool depth24);

// A sample offset as listings print it: hex, with or without "0x".
base::Result<uint32_t> ParseOffset(const std::string& text);

// A save's number as `card list` prints it: decimal, 0 to 14.
base::Result<uint8_t> ParseFileNumber(const std::string& text);

} // namespace cartctl
