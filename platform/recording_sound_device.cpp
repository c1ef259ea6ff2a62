/*
 * Stands in for a sound card by moving samples from a queue of buffers into a vector, and only
 * when Play() is called. A buffer must be prepared before it is written, and it comes back through
 * a posted notification when it finishes or when Reset() empties the queue. Close() refuses while
 * buffers are queued, so Reset() has to come first.
 */
#include "platform/recording_sound_device.h"

#include <QObject>

#include "platform/application.h"

namespace platform {

RecordingSoundDevice::RecordingSoundDevice() : m_context(std::make_unique<QObject>()) {}

RecordingSoundDevice::~RecordingSoundDevice() = default;

size_t RecordingSoundDevice::Play(size_t samples) {
  if (!m_open || m_paused || m_rate == 0) return 0;
  const size_t start = m_played.size();
  // Makes room for the whole request, then cuts back to what the queue gave: with 100 samples
  // recorded, 50 asked for and 30 queued, the size goes from 100 to 150 to 130.
  m_played.resize(start + samples);
  std::vector<WaveHeader*> finished;
  const size_t taken = m_queue.Take(m_played.data() + start, samples, finished);
  m_played.resize(start + taken);
  for (WaveHeader* header : finished) HandBack(header, false);
  return taken;
}

SoundResult RecordingSoundDevice::Open(uint32_t rate, DoneHandler on_done) {
  if (m_open) {
    // Reset() must run before the session number goes up, so that the buffers of the old session
    // come back marked with it.
    Reset();
    Close();
  }
  m_open = true;
  m_paused = false;
  m_rate = rate;
  m_on_done = std::move(on_done);
  ++m_session;
  m_opened_rates.push_back(rate);
  return SoundResult::Ok;
}

SoundResult RecordingSoundDevice::Prepare(WaveHeader& header) {
  if (!m_open) return SoundResult::NoDevice;
  header.prepared = true;
  return SoundResult::Ok;
}

SoundResult RecordingSoundDevice::Unprepare(WaveHeader& header) {
  if (m_queue.Contains(header)) return SoundResult::StillPlaying;
  header.prepared = false;
  return SoundResult::Ok;
}

SoundResult RecordingSoundDevice::Write(WaveHeader& header) {
  if (!m_open) return SoundResult::NoDevice;
  if (!header.prepared) return SoundResult::Unprepared;
  if (m_queue.Contains(header)) return SoundResult::StillPlaying;
  m_queue.Push(header);
  return SoundResult::Ok;
}

void RecordingSoundDevice::Pause() {
  if (m_open) m_paused = true;
}

void RecordingSoundDevice::Restart() { m_paused = false; }

void RecordingSoundDevice::Reset() {
  if (!m_open) return;
  for (WaveHeader* header : m_queue.TakeAll()) HandBack(header, true);
}

SoundResult RecordingSoundDevice::Close() {
  if (!m_open) return SoundResult::NoDevice;
  if (!m_queue.Empty()) return SoundResult::StillPlaying;
  m_open = false;
  return SoundResult::Ok;
}

void RecordingSoundDevice::HandBack(WaveHeader* header, bool returned_by_reset) {
  const WaveDone done{header, returned_by_reset, m_session};
  PostToUi(m_context.get(), [this, done] {
    // The handler is looked up on delivery, while the session was fixed on posting. After a reopen
    // the new handler can thus receive buffers of the old session and tell them by their number.
    if (m_on_done) m_on_done(done);
  });
}

} // namespace platform
