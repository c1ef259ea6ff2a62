#pragma once

// The rectangle of `frame grab --rect X,Y,W,H`: decimal numbers, X and Y in
// frame buffer units, W and H in pixels and lines, checked against the
// frame buffer the way the Manual Snap dialog checks what is typed.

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
