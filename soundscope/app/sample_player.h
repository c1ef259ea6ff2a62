#pragma once

// Plays the decoded sample in the play buffer through a sound device: the
// whole sample once, then its loop part over and over, two buffers taking
// turns (soundscope/core/loop_schedule.h).
//
// Every start reopens the device; a buffer that an earlier playback's reset
// hands back late carries that playback's session and tag and is dropped,
// so it can never queue a buffer into the new playback. A rate of 0 stops
// what plays and starts nothing. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/sound_device.h"
#include "soundscope/core/loop_schedule.h"

namespace soundscope {

// What a start did: the sample plays, nothing plays at rate 0, or there is
// no sound device to play it on.
enum class PlayStart : uint8_t { Playing, Silent, NoDevice };

class SamplePlayer {
public:
  // `pcm` is the play buffer; it must outlive the player.
  SamplePlayer(platform::SoundDevice& device, std::span<const int16_t> pcm);
  ~SamplePlayer();
  SamplePlayer(const SamplePlayer&) = delete;
  SamplePlayer& operator=(const SamplePlayer&) = delete;

  // A newly decoded sample: `samples` values from the start of the play
  // buffer, its loop part from `loop_start` (none: it plays once).
  void SetSample(size_t samples, std::optional<size_t> loop_start);
  // Stops whatever plays and plays the sample from its start at `rate`.
  PlayStart Restart(uint32_t rate);
  // Halts output at once; the next Restart starts afresh.
  void Stop();
  // Stops and closes the device and takes every buffer back: afterwards
  // nothing reads the play buffer, so a new sample may be decoded into it.
  void Halt();
  // Resets and closes the device for good (the window closes).
  void Shutdown();

  // Runs when a playback has run out (a sample without a loop, or with its
  // loop ignored, has been played to its end); not after Stop or Halt.
  void SetOnEnded(std::function<void()> on_ended) { m_on_ended = std::move(on_ended); }
  bool Playing() const { return m_in_flight > 0; }

  void SetIgnoreLoop(bool ignore) { m_ignore_loop = ignore; }
  bool IgnoreLoop() const { return m_ignore_loop; }
  // Bytes of decoded PCM; 0 before any sample was decoded.
  uint32_t PcmBytes() const { return m_schedule.PcmBytes(); }

private:
  void CloseDevice();
  void Queue(platform::WaveHeader& header, const Segment& segment);
  void OnDone(const platform::WaveDone& done, uint32_t tag);

  platform::SoundDevice& m_device;
  std::span<const int16_t> m_pcm;
  LoopSchedule m_schedule;
  platform::WaveHeader m_headers[2];
  uint32_t m_session = 0; // the device's session of the playback under way
  // Cleared when the player goes: the device may still hand back, later,
  // buffers that the last reset returned, and keeps the handler until it is
  // opened again.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  bool m_ignore_loop = false;
  int m_in_flight = 0; // buffers of the playback under way not yet handed back
  std::function<void()> m_on_ended;
};

} // namespace soundscope
