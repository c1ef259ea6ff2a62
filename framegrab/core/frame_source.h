#pragma once

// What `cartctl frame view` and framegrab's Open File read: a frame buffer
// dump, a TIM file or a running emulator's frame buffer, as a whole frame
// buffer plus what to show of it by default.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "framegrab/core/frame_buffer.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/http_get.h"
#include "framegrab/core/tim_file.h"

namespace framegrab {

enum class SourceKind : uint8_t { Dump, Tim, Emulator };

struct FrameSource {
  SourceKind kind = SourceKind::Dump;
  std::string name;      // the path or URL as given
  size_t byte_count = 0; // bytes read
  FrameBuffer frame;     // the dump; for a TIM, a 0 frame buffer with the TIM placed
  std::optional<TimImage> tim;

  // Without a rectangle given: the whole frame buffer at 15 bits, or a
  // TIM's own picture at its depth through its palette.
  FrameRect DefaultRect() const;
  DecodeOptions DefaultOptions() const;
};

// True for "http://..." and "https://..." (any case of the scheme).
bool IsUrl(const std::string& source);

// A file: a dump when it holds exactly 1,048,576 bytes, otherwise a TIM
// when it begins with the TIM id, otherwise a wrong dump. A file
// that is neither fails with the dump's message ("frame buffer dump:
// expected 1048576 bytes, found N"), the TIM's own errors otherwise. Errors
// carry the path.
base::Result<FrameSource> OpenFrameFile(const std::string& path);

// A file as above, or an emulator's frame buffer for a URL (emulator_frame.h).
base::Result<FrameSource> OpenFrameSource(const std::string& source, const HttpLimits& limits);

// Bytes already read (a dropped file, a test): as OpenFrameFile.
base::Result<FrameSource> FrameSourceFromBytes(const std::string& name, std::span<const uint8_t> bytes);

} // namespace framegrab
