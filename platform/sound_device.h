#pragma once

// Sound output for 16-bit mono PCM, shaped like a queue of buffers.
//
// The caller owns the buffer headers and the PCM they point at; both must
// stay valid while a header is queued. A header is prepared, written
// (queued), played back to back with the headers queued before it, and
// handed back with a done notification on the UI thread: when it has been
// played, or when Reset() returns it unplayed. Notifications arrive in the
// order the buffers were handed back, never inside a call to the device.
//
// Each Open() starts a new session; a notification carries the session of
// the device that handed the buffer back, so a caller that reopens the
// device can tell late notifications of an earlier session from new ones.
//
// A machine without a sound device is silence, not a failure: Open()
// reports NoDevice and every later call does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// PCM samples are signed 16-bit little-endian, one channel.
//
// `queued` and `done` change on the audio thread while the UI thread may
// read them: they are atomics, stored with release and read with acquire
// (the default loads), so a header seen done is seen with all the device
// did to it. A copy takes the flags as they are at that moment; copy only a
// header that is not queued.
struct WaveHeader {
  WaveHeader() = default;
  WaveHeader(const WaveHeader& other) { *this = other; }
  WaveHeader& operator=(const WaveHeader& other) {
    data = other.data;
    length = other.length;
    prepared = other.prepared;
    queued.store(other.queued.load());
    done.store(other.done.load());
    return *this;
  }

  const uint8_t* data = nullptr; // caller-owned PCM
  uint32_t length = 0;           // bytes; an odd last byte is not played
  // Kept by the device.
  bool prepared = false;           // changed on the UI thread only
  std::atomic<bool> queued{false}; // written and not yet handed back
  std::atomic<bool> done{false};   // handed back since it was last written
};

enum class SoundResult {
  Ok,
  NoDevice,     // not open, or no sound device on this machine
  Unprepared,   // Write() of a header that is not prepared
  StillPlaying, // Close() or Unprepare() while buffers are queued
};

struct WaveDone {
  WaveHeader* header = nullptr;
  bool returned_by_reset = false; // handed back unplayed by Reset()
  uint32_t session = 0;           // Session() of the device when it was handed back
};

class SoundDevice {
public:
  using DoneHandler = std::function<void(const WaveDone&)>;
  virtual ~SoundDevice() = default;

  // Opens for 16-bit mono at `rate` samples per second. A rate of 0 opens
  // a device that plays nothing. Opening an open device closes it first
  // (handing back queued buffers as Reset() does).
  virtual SoundResult Open(uint32_t rate, DoneHandler on_done) = 0;
  virtual SoundResult Prepare(WaveHeader& header) = 0;
  // StillPlaying while the header is queued; preparing twice or
  // unpreparing an unprepared header is harmless.
  virtual SoundResult Unprepare(WaveHeader& header) = 0;
  // Queues the header behind those already queued.
  virtual SoundResult Write(WaveHeader& header) = 0;
  // Halts output at once; queued buffers stay queued.
  virtual void Pause() = 0;
  // Resumes after Pause().
  virtual void Restart() = 0;
  // Stops output and hands back every queued buffer (returned_by_reset).
  virtual void Reset() = 0;
  // StillPlaying while buffers are queued (the device then stays open).
  virtual SoundResult Close() = 0;

  virtual bool IsOpen() const = 0;
  virtual uint32_t Session() const = 0;
};

// The system's default output through SDL2. Set SDL_AUDIODRIVER=dummy for a
// device that consumes sound in real time without a sound card.
std::unique_ptr<SoundDevice> CreateSdlSoundDevice();

} // namespace platform
