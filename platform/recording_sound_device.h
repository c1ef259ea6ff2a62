#pragma once

// A sound device for tests: plays nothing aloud, but records every sample
// it would have played, back to back, and advances only when told to.

#include <memory>
#include <vector>

#include "platform/sound_device.h"
#include "platform/wave_queue.h"

class QObject;

namespace platform {

class RecordingSoundDevice final : public SoundDevice {
public:
  RecordingSoundDevice();
  ~RecordingSoundDevice() override;

  // Plays up to `samples` samples from the head of the queue on, as the
  // device would in that time. Each buffer that finishes is handed back
  // with a done notification (posted to the UI thread; run them with
  // platform::ProcessPendingEvents()). Returns the samples played: fewer
  // when the queue runs out, 0 while paused or closed.
  size_t Play(size_t samples);

  // Every sample played since creation (or ClearPlayed()), in order.
  const std::vector<int16_t>& Played() const { return m_played; }
  void ClearPlayed() { m_played.clear(); }
  // The rates of every Open(), in order.
  const std::vector<uint32_t>& OpenedRates() const { return m_opened_rates; }
  size_t QueuedCount() const { return m_queue.Size(); }
  bool IsPaused() const { return m_paused; }
  uint32_t Rate() const { return m_rate; }

  SoundResult Open(uint32_t rate, DoneHandler on_done) override;
  SoundResult Prepare(WaveHeader& header) override;
  SoundResult Unprepare(WaveHeader& header) override;
  SoundResult Write(WaveHeader& header) override;
  void Pause() override;
  void Restart() override;
  void Reset() override;
  SoundResult Close() override;
  bool IsOpen() const override { return m_open; }
  uint32_t Session() const override { return m_session; }

private:
  void HandBack(WaveHeader* header, bool returned_by_reset);

  WaveQueue m_queue;
  std::vector<int16_t> m_played;
  std::vector<uint32_t> m_opened_rates;
  DoneHandler m_on_done;
  std::unique_ptr<QObject> m_context; // drops posted notifications once we are gone
  uint32_t m_rate = 0;
  uint32_t m_session = 0;
  bool m_open = false;
  bool m_paused = false;
};

} // namespace platform
