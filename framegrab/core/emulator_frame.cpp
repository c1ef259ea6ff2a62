/*
 * Fetches an emulator's frame buffer over HTTP: the base address is completed to the dump's URL,
 * the body is fetched under the limits, and only an answer of exactly a dump's size becomes a
 * FrameBuffer.
 */
#include "framegrab/core/emulator_frame.h"

namespace framegrab {

std::string VramUrl(const std::string& base) {
  std::string url = base;
  const std::string path = VRAM_PATH;
  if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0) return url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + path;
}

HttpLimits VramLimits() {
  HttpLimits limits;
  limits.connect_timeout_ms = 3000;
  limits.total_timeout_ms = 10000;
  // The slack lets a slightly oversized answer arrive, so that the dump check can report its real
  // length.
  limits.max_bytes = FRAME_BUFFER_DUMP_BYTES + 4096;
  return limits;
}

base::Result<FrameBuffer> FetchFrameBuffer(const std::string& base, const HttpLimits& limits) {
  const std::string url = VramUrl(base);
  auto body = HttpGet(url, limits);
  if (!body) return body.Failure();
  auto frame = FrameBufferFromDump(*body);
  if (!frame) return frame.Failure().In(url);
  return frame;
}

} // namespace framegrab
