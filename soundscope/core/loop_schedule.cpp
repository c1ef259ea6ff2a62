/*
 * Answers which byte range to queue next; it holds only sizes, a tag and a playing flag, and
 * touches no buffers itself.
 */
#include "soundscope/core/loop_schedule.h"

namespace soundscope {

void LoopSchedule::SetSample(uint32_t pcm_bytes, std::optional<uint32_t> loop_offset) {
  m_pcm_bytes = pcm_bytes;
  // A loop part must hold something to play; an empty one would spin.
  m_loop_offset = loop_offset && *loop_offset < pcm_bytes ? loop_offset : std::nullopt;
}

uint32_t LoopSchedule::Begin() {
  // Buffers still out from an earlier playback stop matching here, even when End was not called.
  ++m_tag;
  m_playing = true;
  return m_tag;
}

std::optional<Segment> LoopSchedule::LoopPart() const {
  if (!m_loop_offset) return std::nullopt;
  // With 1000 bytes and a loop offset of 400 this is offset 400, length 600.
  return Segment{*m_loop_offset, m_pcm_bytes - *m_loop_offset};
}

std::optional<Segment> LoopSchedule::Second(bool ignore_loop) const {
  if (ignore_loop) return std::nullopt;
  return LoopPart();
}

std::optional<Segment> LoopSchedule::Refill(uint32_t tag, bool ignore_loop) const {
  if (!m_playing || tag != m_tag || ignore_loop) return std::nullopt;
  return LoopPart();
}

} // namespace soundscope
