/*
 * Tests a sound device that records what it plays, then the SDL device with a dummy driver and
 * with none. The recording tests open the device, prepare and write headers, advance playback with
 * Play, and then run pending events, because finished buffers are reported through the event loop.
 * Most of them gather these reports in the fixture's notes and compare them, and the recorded
 * samples, with what was queued.
 */
#include "platform/recording_sound_device.h"

#include <cstdlib>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/sound_device.h"
#include "test_app.h"

namespace {

using platform::SoundResult;
using platform::WaveDone;
using platform::WaveHeader;

// PCM bytes of the given samples, little-endian.
std::vector<uint8_t> Pcm(std::initializer_list<int16_t> samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    // Low byte first: -4 is 0xFFFC and becomes 0xFC, 0xFF.
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return bytes;
}

// The header points into the vector and copies nothing, so the vector must outlive the header's
// use and must not be resized meanwhile.
WaveHeader Header(const std::vector<uint8_t>& pcm) {
  WaveHeader header;
  header.data = pcm.data();
  header.length = static_cast<uint32_t>(pcm.size());
  return header;
}

class RecordingDevice : public ::testing::Test {
protected:
  // Notifications travel through Qt's event loop, so the application object has to exist before a
  // device is used.
  void SetUp() override { platform_test::TestApp(); }

  void OpenAt(uint32_t rate) {
    ASSERT_EQ(device.Open(rate, [this](const WaveDone& done) { notes.push_back(done); }), SoundResult::Ok);
  }
  // Prepare has to come before Write, which otherwise answers Unprepared. A failed ASSERT leaves
  // just this helper; the calling test goes on.
  void Queue(WaveHeader& header) {
    ASSERT_EQ(device.Prepare(header), SoundResult::Ok);
    ASSERT_EQ(device.Write(header), SoundResult::Ok);
  }

  platform::RecordingSoundDevice device;
  std::vector<WaveDone> notes;
};

TEST_F(RecordingDevice, PlaysBuffersBackToBackAndReportsEachOnTheUiThread) {
  const auto a = Pcm({1, 2, 3}), b = Pcm({-4, 5});
  WaveHeader ha = Header(a), hb = Header(b);
  OpenAt(44100);
  Queue(ha);
  Queue(hb);
  // Four samples are all three of the first buffer and one of the second, so only the first header
  // finishes.
  EXPECT_EQ(device.Play(4), 4u);
  EXPECT_TRUE(notes.empty()) << "a notification never arrives inside a device call";
  platform::ProcessPendingEvents();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].header, &ha);
  EXPECT_FALSE(notes[0].returned_by_reset);
  EXPECT_TRUE(ha.done);
  EXPECT_FALSE(hb.done);
  EXPECT_EQ(device.Play(100), 1u); // the rest, then the queue is dry
  EXPECT_EQ(device.Play(100), 0u);
  platform::ProcessPendingEvents();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].header, &hb);
  EXPECT_EQ(device.Played(), (std::vector<int16_t>{1, 2, 3, -4, 5}));
  EXPECT_EQ(device.Close(), SoundResult::Ok);
}

TEST_F(RecordingDevice, ResetReturnsQueuedBuffersInOrderAndLetsCloseSucceed) {
  const auto a = Pcm({1, 2, 3}), b = Pcm({4});
  WaveHeader ha = Header(a), hb = Header(b);
  OpenAt(22050);
  Queue(ha);
  Queue(hb);
  // One of three samples is played, so the first buffer is begun but still queued, and both Close
  // and Unprepare must refuse.
  device.Play(1);
  EXPECT_EQ(device.Close(), SoundResult::StillPlaying);
  EXPECT_EQ(device.Unprepare(ha), SoundResult::StillPlaying);
  device.Reset();
  EXPECT_EQ(device.QueuedCount(), 0u);
  EXPECT_EQ(device.Play(10), 0u);
  platform::ProcessPendingEvents();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].header, &ha);
  EXPECT_EQ(notes[1].header, &hb);
  // The flag is set for the partly played buffer as well as for the untouched one.
  EXPECT_TRUE(notes[0].returned_by_reset && notes[1].returned_by_reset);
  EXPECT_EQ(device.Unprepare(ha), SoundResult::Ok);
  EXPECT_EQ(device.Close(), SoundResult::Ok);
  // What was played before the reset stays in the record; the samples handed back never enter it.
  EXPECT_EQ(device.Played(), (std::vector<int16_t>{1}));
}

TEST_F(RecordingDevice, PauseHaltsUntilRestart) {
  const auto a = Pcm({1, 2});
  WaveHeader ha = Header(a);
  OpenAt(11025);
  Queue(ha);
  device.Pause();
  // A paused device takes nothing, and the buffer keeps its place: both samples come after
  // Restart.
  EXPECT_EQ(device.Play(2), 0u);
  device.Restart();
  EXPECT_EQ(device.Play(2), 2u);
}

TEST_F(RecordingDevice, RefusesWhatTheDeviceWouldRefuse) {
  const auto a = Pcm({1, 2, 3});
  WaveHeader ha = Header(a);
  // The header is unprepared as well, so this also fixes the order of the checks: a closed device
  // is reported first.
  EXPECT_EQ(device.Write(ha), SoundResult::NoDevice) << "not open";
  EXPECT_EQ(device.Close(), SoundResult::NoDevice);
  OpenAt(44100);
  EXPECT_EQ(device.Write(ha), SoundResult::Unprepared);
  Queue(ha);
  EXPECT_EQ(device.Write(ha), SoundResult::StillPlaying) << "a header is queued once";
  // An odd byte at the end and an empty header are harmless.
  const std::vector<uint8_t> odd = {1, 0, 7};
  WaveHeader ho = Header(odd), empty;
  Queue(ho);
  Queue(empty);
  // Three samples from the first buffer, one from the three odd bytes (3 / 2 = 1) and none from
  // the empty header.
  EXPECT_EQ(device.Play(100), 4u);
  platform::ProcessPendingEvents();
  // The empty header is reported too, though it gave no samples.
  EXPECT_EQ(notes.size(), 3u);
}

// The way a looping player uses the device: each buffer that comes back is
// queued again with the loop part, so the loop repeats without a gap.
TEST_F(RecordingDevice, RequeueFromNotificationLoopsWithoutGap) {
  const auto pcm = Pcm({10, 20, 30, 40});
  WaveHeader first = Header(pcm), second;
  // The offset is in bytes: two samples of two bytes each are skipped.
  second.data = pcm.data() + 4; // loop part: 30, 40
  second.length = 4;
  ASSERT_EQ(device.Open(44100,
                        [&](const WaveDone& done) {
                          // The header has left the queue by the time its notification runs, so
                          // its data and length may be changed here before it is written again.
                          done.header->data = pcm.data() + 4;
                          done.header->length = 4;
                          device.Prepare(*done.header);
                          device.Write(*done.header);
                        }),
            SoundResult::Ok);
  Queue(first);
  Queue(second);
  // Two samples a round: 10, 20; then 30, 40, which ends the first header and queues it again
  // behind the second; then the second's 30, 40; then the first's. With two headers in use, one is
  // still queued while the other comes back.
  for (int i = 0; i < 4; ++i) {
    device.Play(2);
    platform::ProcessPendingEvents();
  }
  EXPECT_EQ(device.Played(), (std::vector<int16_t>{10, 20, 30, 40, 30, 40, 30, 40}));
}

TEST_F(RecordingDevice, ReopeningStartsANewSessionSoLateNotificationsCanBeTold) {
  const auto a = Pcm({1});
  WaveHeader ha = Header(a);
  OpenAt(44100);
  Queue(ha);
  const uint32_t old_session = device.Session();
  OpenAt(8000); // hands back the queued buffer like a reset
  EXPECT_NE(device.Session(), old_session);
  // The buffer was returned by the second Open but its report is delivered only now. It must carry
  // the first session's number, so that a player can tell it from reports of the new one.
  platform::ProcessPendingEvents();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].session, old_session);
  EXPECT_EQ(device.OpenedRates(), (std::vector<uint32_t>{44100, 8000}));
}

// The SDL device without sound hardware: with the dummy driver it plays in
// real time; with no driver at all it is silent and reports NoDevice.
TEST(SdlSoundDevice, DummyDriverPlaysAndReportsDone) {
  platform_test::TestApp();
  // Set before the device is created, so that SDL finds it when it picks a driver; the 1
  // overwrites a value already in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = platform::CreateSdlSoundDevice();
  std::vector<WaveDone> notes;
  ASSERT_EQ(device->Open(44100, [&](const WaveDone& done) { notes.push_back(done); }), SoundResult::Ok);
  std::vector<uint8_t> pcm(441 * 2, 0x11); // 10 ms
  WaveHeader header = Header(pcm);
  ASSERT_EQ(device->Prepare(header), SoundResult::Ok);
  ASSERT_EQ(device->Write(header), SoundResult::Ok);
  // A liveness bound, not a speed check: the buffer must come back at all.
  QElapsedTimer waited;
  waited.start();
  // The UI thread may watch the header's flags while the audio thread hands
  // it back: a header seen done is no longer queued.
  while (!header.done && waited.elapsed() < 20000) std::this_thread::yield();
  EXPECT_TRUE(header.done);
  EXPECT_FALSE(header.queued);
  while (notes.empty() && waited.elapsed() < 20000) platform::ProcessPendingEvents();
  // The flags change without the event loop, but the notification needs it, hence the separate
  // wait above.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].header, &header);
  EXPECT_FALSE(notes[0].returned_by_reset);
  EXPECT_EQ(device->Close(), SoundResult::Ok);
}

TEST(SdlSoundDevice, NoDeviceIsSilenceNotAFailure) {
  platform_test::TestApp();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto device = platform::CreateSdlSoundDevice();
  const std::vector<uint8_t> pcm(64, 0);
  WaveHeader header = Header(pcm);
  // The callback fails the test if it is ever called, as no buffer can be accepted.
  EXPECT_EQ(device->Open(44100, [](const WaveDone&) { FAIL() << "nothing can finish"; }),
            SoundResult::NoDevice);
  EXPECT_EQ(device->Prepare(header), SoundResult::NoDevice);
  EXPECT_EQ(device->Write(header), SoundResult::NoDevice);
  // Pause and Reset return nothing to check; they just have to be harmless without a device.
  device->Pause();
  device->Reset();
  EXPECT_EQ(device->Close(), SoundResult::NoDevice);
  // Gives a stray notification the chance to arrive and fail the test.
  platform::ProcessPendingEvents();
}

} // namespace
