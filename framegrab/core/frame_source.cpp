#include "framegrab/core/frame_source.h"

#include <cctype>

#include "base/file_io.h"
#include "framegrab/core/emulator_frame.h"

namespace framegrab {

FrameRect FrameSource::DefaultRect() const { return tim ? tim->image_rect : WHOLE_FRAME_BUFFER; }

DecodeOptions FrameSource::DefaultOptions() const { return tim ? TimDecodeOptions(*tim) : DecodeOptions{}; }

bool IsUrl(const std::string& source) {
  std::string head = source.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.starts_with("http://") || head.starts_with("https://");
}

base::Result<FrameSource> FrameSourceFromBytes(const std::string& name, std::span<const uint8_t> bytes) {
  FrameSource source;
  source.name = name;
  source.byte_count = bytes.size();
  if (LooksLikeTim(bytes) && bytes.size() != FRAME_BUFFER_DUMP_BYTES) {
    auto tim = ParseTim(bytes);
    if (!tim) return tim.Failure().In(name);
    source.kind = SourceKind::Tim;
    PlaceTim(*tim, source.frame);
    source.tim = std::move(*tim);
    return source;
  }
  auto frame = FrameBufferFromDump(bytes);
  if (!frame) return frame.Failure().In(name);
  source.kind = SourceKind::Dump;
  source.frame = std::move(*frame);
  return source;
}

base::Result<FrameSource> OpenFrameFile(const std::string& path) {
  auto bytes = base::ReadWholeFile(path, TIM_MAX_FILE_SIZE);
  if (!bytes) return bytes.Failure().In(path);
  return FrameSourceFromBytes(path, *bytes);
}

base::Result<FrameSource> OpenFrameSource(const std::string& source, const HttpLimits& limits) {
  if (!IsUrl(source)) return OpenFrameFile(source);
  auto frame = FetchFrameBuffer(source, limits);
  if (!frame) return frame.Failure();
  FrameSource result;
  result.kind = SourceKind::Emulator;
  result.name = source;
  result.byte_count = FRAME_BUFFER_DUMP_BYTES;
  result.frame = std::move(*frame);
  return result;
}

} // namespace framegrab
