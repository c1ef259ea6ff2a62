/*
 * Hands out the samples of queued buffers across buffer boundaries, tracking how far each one has
 * been played. Push adds at the tail, Take drains from the head, and TakeAll gives everything back
 * whether played or not. Just pointers are kept, so headers and their data must stay in place
 * until they are returned.
 */
#include "platform/wave_queue.h"

#include <algorithm>

#include "base/byte_io.h"

namespace platform {

void WaveQueue::Push(WaveHeader& header) {
  header.done.store(false, std::memory_order_release);
  header.queued.store(true, std::memory_order_release);
  m_queue.push_back({&header, 0});
}

size_t WaveQueue::Take(int16_t* out, size_t count, std::vector<WaveHeader*>& finished) {
  size_t taken = 0;
  while (!m_queue.empty()) {
    Entry& entry = m_queue.front();
    const size_t total = entry.header->data != nullptr ? entry.header->length / 2 : 0;
    // The smaller of what the buffer has left and what the caller still wants. With buffers of 3
    // and 2 samples and a count of 4, the rounds give 3 and then 1.
    const size_t n = std::min(total - std::min(entry.sample, total), count - taken);
    if (out != nullptr) {
      const uint8_t* src = entry.header->data + 2 * entry.sample;
      for (size_t i = 0; i < n; ++i) out[taken + i] = static_cast<int16_t>(base::LoadU16LE(src + 2 * i));
    }
    entry.sample += n;
    taken += n;
    if (entry.sample < total) break; // out of room
    // Cleared before done is set, so a thread that sees done with an acquire load also sees the
    // header as no longer queued.
    entry.header->queued.store(false, std::memory_order_release);
    entry.header->done.store(true, std::memory_order_release);
    finished.push_back(entry.header);
    m_queue.pop_front();
  }
  return taken;
}

std::vector<WaveHeader*> WaveQueue::TakeAll() {
  std::vector<WaveHeader*> all;
  for (Entry& entry : m_queue) {
    entry.header->queued.store(false, std::memory_order_release);
    entry.header->done.store(true, std::memory_order_release);
    all.push_back(entry.header);
  }
  m_queue.clear();
  return all;
}

bool WaveQueue::Contains(const WaveHeader& header) const {
  return std::any_of(m_queue.begin(), m_queue.end(), [&](const Entry& e) { return e.header == &header; });
}

} // namespace platform
