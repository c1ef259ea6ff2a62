#include "soundscope/app/sample_player.h"

#include "soundscope/core/sound_memory.h"

namespace soundscope {

SamplePlayer::SamplePlayer(platform::SoundDevice& device, std::span<const int16_t> pcm)
    : m_device(device), m_pcm(pcm) {}

SamplePlayer::~SamplePlayer() {
  Shutdown();
  *m_alive = false;
}

void SamplePlayer::SetSample(size_t samples, std::optional<size_t> loop_start) {
  std::optional<uint32_t> loop_offset;
  if (loop_start) loop_offset = static_cast<uint32_t>(*loop_start * PCM_BYTES_PER_SAMPLE);
  m_schedule.SetSample(static_cast<uint32_t>(samples * PCM_BYTES_PER_SAMPLE), loop_offset);
}

void SamplePlayer::CloseDevice() {
  m_schedule.End();
  m_in_flight = 0;
  if (!m_device.IsOpen()) return;
  m_device.Pause();
  m_device.Reset();
  // After the reset nothing is queued, so the close holds at the second try
  // at the latest; the bound keeps a faulty device from hanging the window.
  for (int tries = 0; tries < 100 && m_device.Close() == platform::SoundResult::StillPlaying; ++tries) {
    m_device.Reset();
  }
}

PlayStart SamplePlayer::Restart(uint32_t rate) {
  CloseDevice();
  for (platform::WaveHeader& header : m_headers) m_device.Unprepare(header);
  // Rate 0 plays nothing: no device is opened and no buffer waits forever.
  if (rate == 0) return PlayStart::Silent;
  const uint32_t tag = m_schedule.Begin();
  auto on_done = [this, tag, alive = m_alive](const platform::WaveDone& done) {
    if (*alive) OnDone(done, tag);
  };
  if (m_device.Open(rate, on_done) != platform::SoundResult::Ok) {
    // Without a sound device nothing is heard; the caller tells the user.
    m_schedule.End();
    return PlayStart::NoDevice;
  }
  m_session = m_device.Session();
  Queue(m_headers[0], m_schedule.First());
  if (const std::optional<Segment> loop = m_schedule.Second(m_ignore_loop)) Queue(m_headers[1], *loop);
  return PlayStart::Playing;
}

void SamplePlayer::Stop() { m_device.Pause(); }

void SamplePlayer::Halt() {
  CloseDevice();
  for (platform::WaveHeader& header : m_headers) m_device.Unprepare(header);
}

void SamplePlayer::Shutdown() { Halt(); }

void SamplePlayer::Queue(platform::WaveHeader& header, const Segment& segment) {
  header.data = reinterpret_cast<const uint8_t*>(m_pcm.data()) + segment.offset;
  header.length = segment.length;
  m_device.Prepare(header);
  if (m_device.Write(header) == platform::SoundResult::Ok) ++m_in_flight;
}

void SamplePlayer::OnDone(const platform::WaveDone& done, uint32_t tag) {
  platform::WaveHeader* header = done.header;
  if (header != &m_headers[0] && header != &m_headers[1]) return;
  // A buffer of an earlier playback, handed back by its reset after the
  // device was opened again: not ours to queue.
  if (done.session != m_session || done.returned_by_reset) return;
  // The device may call the handler of the newest Open for every buffer;
  // the schedule checks the tag of the playback under way as well.
  const uint32_t current = m_schedule.Tag();
  if (tag != current) return;
  m_device.Unprepare(*header);
  if (m_in_flight > 0) --m_in_flight;
  if (const std::optional<Segment> loop = m_schedule.Refill(current, m_ignore_loop)) Queue(*header, *loop);
  if (m_in_flight == 0 && m_on_ended) m_on_ended();
}

} // namespace soundscope
