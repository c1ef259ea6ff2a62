#pragma once

// A running emulator's frame buffer through its web API:
//   GET <base>/api/v1/gpu/vram/raw
// answers the whole frame buffer as a dump (frame_buffer.h): 1,048,576
// bytes. The window fetches it with its own HTTP client and checks the
// answer with FrameBufferFromDump; cartctl fetches it here.

#include <string>

#include "base/error.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/http_get.h"

namespace framegrab {

inline constexpr const char* DEFAULT_EMULATOR_URL = "http://127.0.0.1:8080";
inline constexpr const char* VRAM_PATH = "/api/v1/gpu/vram/raw";

// The URL of the frame buffer: `base` without trailing slashes, then
// VRAM_PATH; a `base` that already ends in VRAM_PATH is kept as it is.
std::string VramUrl(const std::string& base);

// Limits for the frame buffer: 3 s to connect, 10 s in all, and the body
// stopped past 1,048,576 + 4096 bytes.
HttpLimits VramLimits();

// The frame buffer of the emulator at `base` (see VramUrl). HttpGet's
// errors, or BadFormat when the answer is not exactly 1,048,576 bytes
// ("<url>: frame buffer dump: expected 1048576 bytes, found N").
base::Result<FrameBuffer> FetchFrameBuffer(const std::string& base, const HttpLimits& limits = VramLimits());

} // namespace framegrab
