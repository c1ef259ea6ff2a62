/*
 * Plays queued buffers of 16-bit mono samples through SDL. The UI thread opens the device and
 * writes buffers to a queue; SDL's audio thread calls Callback, which drains that queue and posts
 * a notification for each finished buffer back to the UI thread. One mutex guards the queue
 * between the two threads. Buffers go through Prepare, then Write, and Close succeeds only once
 * the queue is empty, by playing out or by Reset.
 */
#include <algorithm>
#include <atomic>
#include <mutex>

#include <QObject>
#include <SDL.h>

#include "platform/application.h"
#include "platform/sound_device.h"
#include "platform/wave_queue.h"

namespace platform {
namespace {

constexpr Uint16 DEVICE_SAMPLES = 1024; // per callback: about 23 ms at 44100 Hz

class SdlSoundDevice final : public SoundDevice {
public:
  SdlSoundDevice() : m_context(std::make_unique<QObject>()) {
    // Has to be set before SDL starts, or SDL may catch SIGINT and SIGTERM itself and turn them
    // into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_have_audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }

  ~SdlSoundDevice() override {
    // Closing first ensures that no callback is using the members while they are destroyed.
    CloseDevice();
    if (m_have_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  SoundResult Open(uint32_t rate, DoneHandler on_done) override {
    if (m_open) {
      // Hands the old buffers back under the old session number, which goes up only afterwards,
      // and leaves the queue empty so that Close() succeeds.
      Reset();
      Close();
    }
    ++m_session;
    m_on_done = std::move(on_done);
    if (!m_have_audio) return SoundResult::NoDevice;
    m_open = true;
    // Rate 0 plays nothing; SDL cannot open a device for it.
    if (rate == 0) return SoundResult::Ok;
    SDL_AudioSpec want{};
    // SDL takes the rate as a signed int, so anything above 0x7FFFFFFF is held at that value
    // instead of turning negative.
    want.freq = static_cast<int>(std::min<uint32_t>(rate, 0x7FFFFFFF));
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = DEVICE_SAMPLES;
    want.callback = &SdlSoundDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The final 0 allows SDL no deviation from the wanted format. It converts for the hardware if
    // needed, and Callback can count on 16-bit mono.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
      m_open = false;
      return SoundResult::NoDevice;
    }
    // SDL opens a device paused. From here on the callback runs, giving silence until something is
    // written.
    SDL_PauseAudioDevice(m_device, 0);
    return SoundResult::Ok;
  }

  SoundResult Prepare(WaveHeader& header) override {
    if (!m_open) return SoundResult::NoDevice;
    std::lock_guard lock(m_mutex);
    header.prepared = true;
    return SoundResult::Ok;
  }

  SoundResult Unprepare(WaveHeader& header) override {
    std::lock_guard lock(m_mutex);
    if (m_queue.Contains(header)) return SoundResult::StillPlaying;
    header.prepared = false;
    return SoundResult::Ok;
  }

  SoundResult Write(WaveHeader& header) override {
    if (!m_open) return SoundResult::NoDevice;
    std::lock_guard lock(m_mutex);
    if (!header.prepared) return SoundResult::Unprepared;
    if (m_queue.Contains(header)) return SoundResult::StillPlaying;
    m_queue.Push(header);
    return SoundResult::Ok;
  }

  void Pause() override {
    // A paused device does not call back, so the queue keeps its place until Restart(). With rate
    // 0 there is no device and nothing to pause.
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
  }

  void Restart() override {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
  }

  void Reset() override {
    if (!m_open) return;
    std::vector<WaveHeader*> returned;
    {
      std::lock_guard lock(m_mutex);
      returned = m_queue.TakeAll();
      for (WaveHeader* header : returned) Post(header, true);
    }
  }

  SoundResult Close() override {
    if (!m_open) return SoundResult::NoDevice;
    {
      std::lock_guard lock(m_mutex);
      if (!m_queue.Empty()) return SoundResult::StillPlaying;
    }
    // The lock must be released by now: closing waits for a running callback, and that callback
    // may itself be waiting for m_mutex.
    CloseDevice();
    m_open = false;
    return SoundResult::Ok;
  }

  bool IsOpen() const override { return m_open; }
  uint32_t Session() const override { return m_session; }

private:
  // Audio thread: fills the device's buffer from the queue, silence after it.
  static void Callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<SdlSoundDevice*>(user);
    // The length is in bytes, two to a sample: 2048 bytes are 1024 samples.
    const size_t samples = static_cast<size_t>(length) / 2;
    std::vector<int16_t>& mix = self->m_mix;
    // Zeros first, so whatever the queue cannot fill stays silent: with 300 samples queued and
    // 1024 wanted, the last 724 are 0.
    mix.assign(samples, 0);
    std::lock_guard lock(self->m_mutex);
    std::vector<WaveHeader*> finished;
    self->m_queue.Take(mix.data(), samples, finished);
    SDL_memcpy(stream, mix.data(), samples * 2);
    if (length % 2 != 0) stream[length - 1] = 0;
    for (WaveHeader* header : finished) self->Post(header, false);
  }

  // Under m_mutex, so notifications keep the order buffers came back in.
  void Post(WaveHeader* header, bool returned_by_reset) {
    // The session is read now and not on delivery, so a buffer keeps the number it was played
    // under even if the device is reopened before the notification runs.
    const WaveDone done{header, returned_by_reset, m_session.load()};
    PostToUi(m_context.get(), [this, done] {
      if (m_on_done) m_on_done(done);
    });
  }

  void CloseDevice() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device); // waits for a running callback
    // Clearing the id makes a second call harmless, as when the destructor runs after Close().
    m_device = 0;
  }

  std::unique_ptr<QObject> m_context; // drops posted notifications once we are gone
  std::mutex m_mutex;                 // guards m_queue and the headers in it
  WaveQueue m_queue;
  std::vector<int16_t> m_mix; // audio thread only
  DoneHandler m_on_done;      // UI thread only
  SDL_AudioDeviceID m_device = 0;
  std::atomic<uint32_t> m_session{0}; // read by the audio thread
  bool m_have_audio = false;
  bool m_open = false;
};

} // namespace

std::unique_ptr<SoundDevice> CreateSdlSoundDevice() { return std::make_unique<SdlSoundDevice>(); }

} // namespace platform
