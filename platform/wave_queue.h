#pragma once

// The queue of written buffers behind a sound device: takes samples from
// the head buffer on, back to back, and says which buffers finished. Not
// thread-safe by itself; the SDL device guards it with its lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound_device.h"

namespace platform {

class WaveQueue {
public:
  // Queues a header (marks it queued, not done) at the tail.
  void Push(WaveHeader& header);
  // Copies up to `count` samples into `out` (may be null to skip them);
  // headers that finish are marked done and appended to `finished`, in
  // order. Returns the samples taken. Empty headers finish at once.
  size_t Take(int16_t* out, size_t count, std::vector<WaveHeader*>& finished);
  // Hands back every queued header (marked done), in queue order.
  std::vector<WaveHeader*> TakeAll();
  bool Empty() const { return m_queue.empty(); }
  size_t Size() const { return m_queue.size(); }
  bool Contains(const WaveHeader& header) const;

private:
  struct Entry {
    WaveHeader* header;
    size_t sample; // samples played so far
  };
  std::deque<Entry> m_queue;
};

} // namespace platform
