#pragma once

// What the two playback buffers hold, turn by turn.
//
// A sample plays once from its start to its end (its loop part included),
// then, when it has a loop part and looping is not ignored, the loop part
// over and over with no gap: two buffers take turns, one queued while the
// other plays; each buffer that comes back is queued again with the loop
// part. Segments are byte ranges of the play buffer.
//
// Every playback gets a new tag. A buffer that comes back carries the tag
// of the playback that queued it; one of an earlier playback (handed back
// late by a reset) is stale and queues nothing.

#include <cstdint>
#include <optional>

namespace soundscope {

struct Segment {
  uint32_t offset = 0; // bytes from the start of the play buffer
  uint32_t length = 0; // bytes
  bool operator==(const Segment&) const = default;
};

class LoopSchedule {
public:
  // The decoded sample: `pcm_bytes` from the start of the play buffer, its
  // loop part from `loop_offset` to the end (none: it plays once). Kept
  // until the next sample; a restart plays it again.
  void SetSample(uint32_t pcm_bytes, std::optional<uint32_t> loop_offset);

  // Starts a playback of the sample and returns its tag.
  uint32_t Begin();
  // Ends the playback under way: later buffers of it are stale.
  void End() {
    ++m_tag;
    m_playing = false;
  }

  // Buffer 1 plays the whole sample once.
  Segment First() const { return {0, m_pcm_bytes}; }
  // Buffer 2 is queued behind it with the loop part, if any and not ignored.
  std::optional<Segment> Second(bool ignore_loop) const;
  // A buffer of playback `tag` came back: the segment to queue in it again,
  // or nothing (stale, no loop, loop ignored, or playback ended).
  std::optional<Segment> Refill(uint32_t tag, bool ignore_loop) const;

  uint32_t PcmBytes() const { return m_pcm_bytes; }
  std::optional<Segment> LoopPart() const;
  uint32_t Tag() const { return m_tag; }
  bool Playing() const { return m_playing; }

private:
  uint32_t m_pcm_bytes = 0;
  std::optional<uint32_t> m_loop_offset;
  uint32_t m_tag = 0;
  bool m_playing = false;
};

} // namespace soundscope
