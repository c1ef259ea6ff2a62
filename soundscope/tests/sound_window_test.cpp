#include "soundscope/app/sound_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <QMenu>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "base/byte_io.h"
#include "cartsim/default_console.h"
#include "cartsim/sound_memory.h"
#include "cartsim/sound_service.h"
#include "common/menu_items.h"
#include "common/tests/cartridge_window_test.h"
#include "link/tests/link_rig.h"
#include "link/tests/settings_folder.h"
#include "platform/application.h"
#include "platform/menu_commands.h"
#include "platform/recording_sound_device.h"
#include "platform/scripted_interactions.h"
#include "soundscope/app/sample_list.h"
#include "soundscope/app/waveform_view.h"
#include "soundscope/app/window_ids.h"
#include "soundscope/core/console_load.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sound_files.h"
#include "soundscope/core/vag_header.h"
#include "soundscope/tests/sound_image.h"

// Leaks inside the system's font library, seen whenever Qt lays out text,
// are none of ours. (Read by LeakSanitizer when the tests run under it.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace soundscope {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The recording device with a watch on the PCM it has been given: a buffer
// that is queued, while output runs, must keep the bytes it had when it was
// written. Every call into the device and every step of play looks.
class WatchedSoundDevice final : public platform::SoundDevice {
public:
  explicit WatchedSoundDevice(platform::RecordingSoundDevice& device) : m_device(device) {}

  size_t Play(size_t samples) {
    Look();
    return m_device.Play(samples);
  }
  // How many times a queued buffer was found changed under the running device.
  int Overwrites() const { return m_overwrites; }

  platform::SoundResult Open(uint32_t rate, DoneHandler on_done) override {
    Look();
    return m_device.Open(rate, std::move(on_done));
  }
  platform::SoundResult Prepare(platform::WaveHeader& header) override {
    Look();
    return m_device.Prepare(header);
  }
  platform::SoundResult Unprepare(platform::WaveHeader& header) override {
    Look();
    return m_device.Unprepare(header);
  }
  platform::SoundResult Write(platform::WaveHeader& header) override {
    Look();
    const platform::SoundResult result = m_device.Write(header);
    if (result == platform::SoundResult::Ok) m_written[&header].assign(header.data, header.data + header.length);
    return result;
  }
  void Pause() override {
    Look();
    m_device.Pause();
  }
  void Restart() override {
    Look();
    m_device.Restart();
  }
  void Reset() override {
    Look();
    m_device.Reset();
  }
  platform::SoundResult Close() override {
    Look();
    return m_device.Close();
  }
  bool IsOpen() const override { return m_device.IsOpen(); }
  uint32_t Session() const override { return m_device.Session(); }

private:
  void Look() {
    for (auto it = m_written.begin(); it != m_written.end();) {
      const platform::WaveHeader& header = *it->first;
      if (!header.queued) {
        it = m_written.erase(it);
        continue;
      }
      const bool running = m_device.IsOpen() && !m_device.IsPaused();
      if (running && !std::equal(it->second.begin(), it->second.end(), header.data)) {
        ++m_overwrites;
        ADD_FAILURE() << "a queued buffer was overwritten while the device played it";
        it->second.assign(header.data, header.data + header.length);
      }
      ++it;
    }
  }

  platform::RecordingSoundDevice& m_device;
  std::map<const platform::WaveHeader*, std::vector<uint8_t>> m_written;
  int m_overwrites = 0;
};

// A machine without sound output: every open fails.
class NoSoundDevice final : public platform::SoundDevice {
public:
  platform::SoundResult Open(uint32_t, DoneHandler) override { return platform::SoundResult::NoDevice; }
  platform::SoundResult Prepare(platform::WaveHeader&) override { return platform::SoundResult::NoDevice; }
  platform::SoundResult Unprepare(platform::WaveHeader&) override { return platform::SoundResult::Ok; }
  platform::SoundResult Write(platform::WaveHeader&) override { return platform::SoundResult::NoDevice; }
  void Pause() override {}
  void Restart() override {}
  void Reset() override {}
  platform::SoundResult Close() override { return platform::SoundResult::NoDevice; }
  bool IsOpen() const override { return false; }
  uint32_t Session() const override { return 0; }
};

// Two samples in a file of zeros with a line of text: nine blocks with a
// loop part from the third block (values 56 to 252) at 0x1000, twenty
// blocks played once at 0x3000.
std::vector<uint8_t> TwoSampleFile() {
  test::SoundImage image;
  image.Blocks(0x1000, {2, 2, 6, 2, 2, 2, 2, 2, 3});
  image.Sample(0x3000, 20);
  const std::string text = "Not a sample: just words in the file, where a scan finds nothing.";
  std::copy(text.begin(), text.end(), image.Bytes().begin() + 0x5000);
  return image.Bytes();
}

// A bank (.vab) with program 0's two tones playing those two samples:
// tone 0 the looped one on its centre note 60 (44100 Hz), tone 1 the other
// on note 72 (an octave up: 22050 Hz).
std::vector<uint8_t> TwoToneBank() {
  const std::vector<uint8_t> file = TwoSampleFile();
  const std::vector<uint8_t> one(file.begin() + 0x1000, file.begin() + 0x1000 + 9 * 16);
  const std::vector<uint8_t> two(file.begin() + 0x3000, file.begin() + 0x3000 + 20 * 16);
  std::vector<uint8_t> bank(0x820 + 512 + 512, 0);
  std::copy_n("pBAV", 4, bank.begin());
  base::StoreU32LE(bank.data() + 4, 7);
  bank[0x12] = 1; // programs
  bank[0x14] = 2; // tones
  bank[0x16] = 2; // samples
  bank[0x20] = 2; // program 0 has two tones
  const uint8_t centres[2] = {60, 72};
  for (int tone = 0; tone < 2; ++tone) {
    uint8_t* record = bank.data() + 0x820 + 32 * tone;
    record[4] = centres[tone];
    record[0x1C] = 0;                              // program
    record[0x1E] = static_cast<uint8_t>(tone + 1); // sample number
  }
  uint8_t* sizes = bank.data() + 0x820 + 512;
  sizes[2] = static_cast<uint8_t>(one.size() / 8);
  sizes[4] = static_cast<uint8_t>(two.size() / 8);
  bank.insert(bank.end(), one.begin(), one.end());
  bank.insert(bank.end(), two.begin(), two.end());
  base::StoreU32LE(bank.data() + 0x0C, static_cast<uint32_t>(bank.size()));
  return bank;
}

class SoundscopeWindow : public window_test::CartridgeWindowTest<SoundWindow> {
public:
  void Open(const cartsim::ConsoleOptions& options) override {
    Attach(options, 500);
    m_window = std::make_unique<SoundWindow>(Link(), m_ui, m_watched, "");
  }

  // Starts "Load from PS" and waits for its end and its report.
  void LoadFromPs() {
    m_window->Command(CMD_LOAD_PS);
    for (int i = 0; i < 1000 && m_window->Loading(); ++i) {
      platform::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(m_window->Loading());
    for (int i = 0; i < 3; ++i) platform::ProcessPendingEvents();
  }

  // Loads `image` through "Load from Sbd".
  void LoadImage(test::SoundImage& image) {
    const fs::path path = m_dir / "image.SBD";
    WriteAll(path, image.Bytes());
    m_ui.QueueFile(path.string());
    m_window->Command(CMD_LOAD_SBD);
  }

  QStringList ListLines() const {
    QStringList lines;
    for (int i = 0; i < m_window->List()->Count(); ++i) lines << m_window->List()->Line(i)->text(0);
    return lines;
  }

  // Lets the device play `samples` in steps, running the notifications
  // between steps as the UI thread would.
  void PlayFor(size_t samples, size_t step = 997) {
    while (samples > 0) {
      const size_t now = std::min(samples, step);
      if (m_watched.Play(now) == 0) break;
      samples -= now;
      platform::ProcessPendingEvents();
    }
  }

  // The menu states as the Command menu shows them on opening.
  uint32_t StateOnOpening(unsigned id) {
    emit platform::SubmenuAt(m_window->Menus(), 0)->aboutToShow();
    return common::MenuItemState(m_window->Menus(), id);
  }

  // The decoded PCM of the sample at `start` in the window's memory.
  std::vector<int16_t> Decoded(uint32_t start, std::optional<size_t>* loop_start = nullptr) {
    std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
    const DecodedSample decoded = DecodeSample(m_window->SoundMemory(), start, pcm);
    pcm.resize(decoded.samples);
    if (loop_start) *loop_start = decoded.loop_start;
    return pcm;
  }

  // Waits for a scan started by Open File, a drop or OpenFile to report.
  void WaitForScan() {
    for (int i = 0; i < 4000 && m_window->Scanning(); ++i) {
      platform::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(m_window->Scanning());
  }

  // Opens `path` through Command > Open File... and waits for the scan.
  void OpenThroughMenu(const fs::path& path) {
    m_ui.QueueFile(path.string());
    m_window->Command(CMD_OPEN_FILE);
    WaitForScan();
  }

  // Every column of every line, '|' between columns.
  QStringList Table() const {
    QStringList lines;
    for (int row = 0; row < m_window->List()->Count(); ++row) {
      QStringList columns;
      for (int column = 0; column < COLUMN_COUNT; ++column) columns << m_window->List()->Line(row)->text(column);
      lines << columns.join("|");
    }
    return lines;
  }

  // The base closes the window in TearDown, before this goes.
  platform::RecordingSoundDevice m_sound;
  WatchedSoundDevice m_watched{m_sound};
};

TEST_F(SoundscopeWindow, StartsEmptyAtFullPitch) {
  EXPECT_EQ(m_window->List()->Count(), 0);
  EXPECT_EQ(m_window->Slider()->value(), 4096);
  EXPECT_EQ(m_window->Slider()->maximum(), 4096);
  EXPECT_EQ(m_window->Status()->Text(0), "44100Hz");
  EXPECT_EQ(StateOnOpening(CMD_SAVE_VAG), common::MENU_GREYED);
  EXPECT_EQ(StateOnOpening(CMD_SAVE_WAV), common::MENU_GREYED);
  EXPECT_EQ(StateOnOpening(CMD_SAVE_ALL), common::MENU_GREYED);
  // "Ignore Loop Flag" twice: checked, then unchecked.
  m_window->Command(CMD_IGNORE_LOOP);
  EXPECT_EQ(common::MenuItemState(m_window->Menus(), CMD_IGNORE_LOOP), common::MENU_CHECKED);
  m_window->Command(CMD_IGNORE_LOOP);
  EXPECT_EQ(common::MenuItemState(m_window->Menus(), CMD_IGNORE_LOOP), 0u);
}

// A damaged port settings file is told at start (the file, the line, the
// reason); a good or missing file is not. The title names the port.
TEST_F(SoundscopeWindow, TellsADamagedSettingsFileAtStartAndNamesThePortInTheTitle) {
  ExpectStartUpSettingsCheck([&] { return std::make_unique<SoundWindow>(Link(), m_ui, m_sound, ""); }, "soundscope version 0.01", "soundscope - built-in simulated cartridge");
}

TEST_F(SoundscopeWindow, ProposesTheCommandLineNameExceptForWav) {
  m_window = std::make_unique<SoundWindow>(Link(), m_ui, m_sound, "memory.SBD");
  m_ui.QueueFile(std::nullopt);
  m_window->Command(CMD_SAVE_SBD);
  EXPECT_EQ(m_ui.Shown().back().caption, "Save from SBD-Buffer to file");
  EXPECT_EQ(m_ui.Shown().back().request.proposed_name, "memory.SBD");
  EXPECT_TRUE(m_ui.Shown().back().request.overwrite_prompt);
  m_ui.QueueFile(std::nullopt);
  m_window->Command(CMD_LOAD_SBD);
  EXPECT_EQ(m_ui.Shown().back().caption, "Load from File to SBD-Buffer");
  EXPECT_EQ(m_ui.Shown().back().request.proposed_name, "memory.SBD");
  EXPECT_TRUE(m_ui.Shown().back().request.must_exist);
  m_ui.QueueFile(std::nullopt);
  m_window->Command(CMD_SAVE_WAV);
  EXPECT_EQ(m_ui.Shown().back().request.proposed_name, "");
  // A cancelled load changes nothing and still rebuilds nothing.
  EXPECT_EQ(m_window->List()->Count(), 0);
}

TEST_F(SoundscopeWindow, LoadsTheDemoSamplesFromTheBuiltInCartridge) {
  LoadFromPs();
  std::vector<cartsim::DemoSample> demo;
  cartsim::MakeDemoSoundMemory(&demo);
  QStringList expected;
  for (const auto& sample : demo) expected << QString::fromStdString(SampleName(sample.offset));
  EXPECT_EQ(ListLines(), expected);
  EXPECT_EQ(m_window->List()->CurrentRow(), 0);
  EXPECT_EQ(m_window->Status()->Flags(1), platform::STATUS_NO_BORDERS);
  EXPECT_EQ(m_window->Status()->Text(1), "");
  EXPECT_EQ(StateOnOpening(CMD_SAVE_VAG), 0u);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(SoundscopeWindow, LoopedSampleLoopsWithoutAGap) {
  LoadFromPs();
  const uint32_t start = m_window->SampleTable()[0];
  std::optional<size_t> loop_start;
  const std::vector<int16_t> pcm = Decoded(start, &loop_start);
  ASSERT_TRUE(loop_start);
  m_window->List()->setFocus();
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_EQ(m_sound.OpenedRates(), std::vector<uint32_t>{44100});
  EXPECT_EQ(m_sound.QueuedCount(), 2u);

  // The whole sample once, then the loop part three times, back to back.
  const size_t loop = pcm.size() - *loop_start;
  PlayFor(pcm.size() + 3 * loop);
  std::vector<int16_t> expected = pcm;
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), pcm.begin() + static_cast<long>(*loop_start), pcm.end());
  EXPECT_EQ(m_sound.Played(), expected);
  EXPECT_EQ(m_sound.QueuedCount(), 2u);
  EXPECT_EQ(StateOnOpening(CMD_SAVE_WAV), 0u);

  // With the loop ignored the queued buffers run out and playback ends.
  m_window->Command(CMD_IGNORE_LOOP);
  PlayFor(3 * pcm.size());
  EXPECT_EQ(m_sound.QueuedCount(), 0u);
  EXPECT_LE(m_sound.Played().size(), expected.size() + 2 * loop);
}

TEST_F(SoundscopeWindow, PitchKeysRestartWithoutStaleBuffers) {
  // A loop part that starts at the third block, so that a buffer queued
  // with it differs from the whole sample.
  test::SoundImage image;
  image.Blocks(0x1000, {2, 2, 6, 2, 2, 2, 2, 2, 3});
  LoadImage(image);
  std::optional<size_t> loop_start;
  const std::vector<int16_t> pcm = Decoded(0x1000, &loop_start);
  ASSERT_EQ(loop_start, 56u);
  QTest::keyClick(m_window->List(), Qt::Key_Space);
  PlayFor(pcm.size() + 500); // into the loop part: one buffer came back and went out again
  m_sound.ClearPlayed();

  QTest::keyClick(m_window->List(), Qt::Key_2);
  EXPECT_EQ(m_window->Slider()->value(), 2048);
  EXPECT_EQ(m_window->Status()->Text(0), "22050Hz");
  EXPECT_EQ(m_window->Rate(), 22050u);
  EXPECT_EQ(m_sound.OpenedRates().back(), 22050u);
  // The reset's late notifications of the old playback queue nothing.
  for (int i = 0; i < 3; ++i) platform::ProcessPendingEvents();
  EXPECT_EQ(m_sound.QueuedCount(), 2u);
  PlayFor(pcm.size());
  EXPECT_EQ(m_sound.Played(), pcm); // from the start again

  // S halts output at once.
  QTest::keyClick(m_window->List(), Qt::Key_S);
  EXPECT_TRUE(m_sound.IsPaused());
  EXPECT_EQ(m_sound.Play(100), 0u);

  // Keys 1 and 3.
  QTest::keyClick(m_window->List(), Qt::Key_1);
  EXPECT_EQ(m_window->Status()->Text(0), "11025Hz");
  QTest::keyClick(m_window->List(), Qt::Key_3);
  EXPECT_EQ(m_window->Status()->Text(0), "44100Hz");
  EXPECT_EQ(m_sound.OpenedRates(), (std::vector<uint32_t>{44100, 22050, 11025, 44100}));
}

TEST_F(SoundscopeWindow, SliderSetsThePitchWhenItsActionEnds) {
  QSlider* slider = m_window->Slider();
  // A drag changes nothing until the button is released.
  slider->setSliderDown(true);
  slider->setSliderPosition(1024);
  EXPECT_EQ(m_window->Status()->Text(0), "44100Hz");
  slider->setSliderDown(false);
  EXPECT_EQ(m_window->Status()->Text(0), "11025Hz");
  // A key moves it at once, by one step.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), 1025);
  EXPECT_EQ(m_window->Status()->Text(0), "11036Hz");
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(m_window->Status()->Text(0), "0Hz");
}

TEST_F(SoundscopeWindow, PlayingANewSampleStopsTheOldOne) {
  LoadFromPs();
  const std::vector<int16_t> second = Decoded(m_window->SampleTable()[1]);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  PlayFor(1000);
  m_window->List()->SelectRow(1);
  m_sound.ClearPlayed();
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  PlayFor(second.size() + 5000);
  // One-shot: exactly once, nothing of the first sample after it.
  EXPECT_EQ(m_sound.Played(), second);
  EXPECT_EQ(m_sound.QueuedCount(), 0u);
}

// The next sample is decoded into the play buffer only once the device has
// stopped reading it: the buffers under way keep their bytes to the end.
TEST_F(SoundscopeWindow, NextSampleIsNotDecodedUnderThePlayingDevice) {
  LoadFromPs();
  const std::vector<int16_t> second = Decoded(m_window->SampleTable()[1]);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    m_window->List()->SelectRow(0);
    QTest::keyClick(m_window->List(), Qt::Key_Return);
    PlayFor(500); // well inside the first buffer
    ASSERT_GT(m_sound.QueuedCount(), 0u);
    m_window->List()->SelectRow(1);
    m_sound.ClearPlayed();
    QTest::keyClick(m_window->List(), key);
    EXPECT_EQ(m_watched.Overwrites(), 0) << key;
    PlayFor(second.size());
    EXPECT_EQ(m_sound.Played(), second) << key;
  }
}

TEST_F(SoundscopeWindow, RateZeroPlaysNothingAndBreaksNothing) {
  LoadFromPs();
  const std::vector<int16_t> pcm = Decoded(m_window->SampleTable()[0]);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  m_window->SetPitch(0);
  EXPECT_EQ(m_window->Status()->Text(0), "0Hz");
  EXPECT_EQ(m_sound.QueuedCount(), 0u);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_EQ(m_sound.QueuedCount(), 0u);
  m_sound.ClearPlayed();
  m_window->SetPitch(1);
  EXPECT_EQ(m_window->Status()->Text(0), "11Hz");
  PlayFor(pcm.size());
  EXPECT_EQ(m_sound.Played(), pcm);
}

TEST_F(SoundscopeWindow, FirmwareAndServiceAnswersAreShownOnce) {
  struct Row {
    const char* name;
    cartsim::ConsoleOptions options;
    const char* box;
  };
  Row rows[2];
  rows[0] = {
      "version 0x34", {}, "soundscope version 0.01|This command only use marvex version 0.35 or later."};
  rows[0].options.version = 0x34;
  rows[1] = {"refused", {}, "soundscope version 0.01|This command only use runtime par-hook."};
  rows[1].options.service_states[SOUND_SERVICE] = cartsim::ServiceState::Refused;
  for (Row& row : rows) {
    Open(row.options);
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Ok);
    LoadFromPs();
    EXPECT_EQ(m_ui.BoxTexts(), std::vector<std::string>{row.box}) << row.name;
    EXPECT_EQ(m_window->List()->Count(), 0) << row.name;
    // The marker is free again: a new load runs (and succeeds once the fault is gone).
    {
      std::lock_guard lock(Console().Mutex());
      Console().version = cartsim::DEFAULT_FIRMWARE_VERSION;
      Console().SetServiceState(SOUND_SERVICE, cartsim::ServiceState::Available);
    }
    LoadFromPs();
    EXPECT_EQ(m_window->List()->Count(), 4) << row.name;
  }
}

TEST_F(SoundscopeWindow, ProgressBarWhileLoadingAndASecondLoadIsIgnored) {
  cartsim::ConsoleOptions slow;
  slow.faults.bytes_per_second = 1000000; // about half a second
  Open(slow);
  m_window->Command(CMD_LOAD_PS);
  // Wait until the transfer is under way: the part is owner drawn.
  for (int i = 0; i < 400 && m_window->Status()->Flags(1) != platform::STATUS_OWNER_DRAWN; ++i) {
    platform::ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(m_window->Status()->Flags(1), platform::STATUS_OWNER_DRAWN);
  EXPECT_TRUE(m_window->Loading());
  // Meanwhile a second "Load from PS" does nothing; the first goes on.
  m_window->Command(CMD_LOAD_PS);
  LoadFromPs();
  EXPECT_EQ(m_window->List()->Count(), 4);
  EXPECT_EQ(m_window->Status()->Flags(1), platform::STATUS_NO_BORDERS);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(SoundscopeWindow, WorksAgainstACartsimServer) {
  m_window.reset();
  for (linktest::Way way : {linktest::Way::Tcp, linktest::Way::Unix}) {
    linktest::Rig rig(way);
    ASSERT_TRUE(rig.ok);
    {
      SoundWindow window(rig.link, m_ui, m_sound, "");
      window.Command(CMD_LOAD_PS);
      for (int i = 0; i < 1000 && window.Loading(); ++i) {
        platform::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      for (int i = 0; i < 3; ++i) platform::ProcessPendingEvents();
      EXPECT_EQ(window.List()->Count(), 4) << linktest::WayName(way);
      QTest::keyClick(window.List(), Qt::Key_Return);
      EXPECT_EQ(m_sound.QueuedCount(), 2u);
    }
    EXPECT_EQ(m_sound.QueuedCount(), 0u); // closed for good with the window
    // The buffers its reset handed back arrive after it has gone, harmlessly.
    platform::ProcessPendingEvents();
  }
}

TEST_F(SoundscopeWindow, DroppedLinkKeepsSoundMemoryAndList) {
  LoadFromPs();
  const std::vector<uint8_t> before = m_window->SoundMemory();
  {
    std::lock_guard lock(Console().Mutex());
    Console().faults.drop_after = 200000;
    static_cast<cartsim::SoundService*>(Console().Find(SOUND_SERVICE))
        ->Memory()
        .assign(SOUND_MEMORY_BYTES, 0x11);
  }
  comms::RestoreCommsPort(Link());
  comms::SetCommsPort(Link());
  LoadFromPs();
  EXPECT_EQ(m_window->SoundMemory(), before);
  EXPECT_EQ(m_window->List()->Count(), 4);
  EXPECT_TRUE(m_ui.Shown().empty());
}

TEST_F(SoundscopeWindow, SavesWavAtTheRateOfTheMomentAndReportsFailures) {
  LoadFromPs();
  const std::vector<int16_t> pcm = Decoded(m_window->SampleTable()[1]);
  m_window->List()->SelectRow(1);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  QTest::keyClick(m_window->List(), Qt::Key_2);

  const fs::path wav = m_dir / "one.WAV";
  m_ui.QueueFile(wav.string());
  m_window->Command(CMD_SAVE_WAV);
  const std::vector<uint8_t> file = ReadAll(wav);
  ASSERT_EQ(file.size(), 44 + 2 * pcm.size());
  EXPECT_EQ(base::LoadU32LE(file.data() + 24), 22050u);
  EXPECT_EQ(base::LoadU32LE(file.data() + 28), 44100u);
  EXPECT_EQ(m_ui.Shown().back().caption, "Save from PlayBuffer to Wav-file");
  EXPECT_EQ(m_ui.Shown().back().request.default_extension, "WAV");

  // A path that cannot be written: a box with the path and the reason, no file.
  const fs::path bad = m_dir / "missing" / "two.WAV";
  m_ui.QueueFile(bad.string());
  m_ui.QueueAnswer(Answer::Ok);
  m_window->Command(CMD_SAVE_WAV);
  ASSERT_EQ(m_ui.Shown().back().kind, platform::ShownInteraction::Kind::MessageBox);
  EXPECT_EQ(m_ui.Shown().back().caption, "soundscope version 0.01");
  EXPECT_NE(m_ui.Shown().back().text.find(bad.string()), std::string::npos);
  EXPECT_FALSE(fs::exists(bad));

  // At 0Hz a WAV file cannot say its rate: refused with a box.
  m_window->SetPitch(0);
  m_ui.QueueFile((m_dir / "zero.WAV").string());
  m_ui.QueueAnswer(Answer::Ok);
  m_window->Command(CMD_SAVE_WAV);
  EXPECT_FALSE(fs::exists(m_dir / "zero.WAV"));
}

TEST_F(SoundscopeWindow, SbdRoundTripAndBadFiles) {
  LoadFromPs();
  const QStringList lines = ListLines();
  const fs::path sbd = m_dir / "mem.SBD";
  m_ui.QueueFile(sbd.string());
  m_window->Command(CMD_SAVE_SBD);
  EXPECT_EQ(ReadAll(sbd), m_window->SoundMemory());

  // The selected sample's blocks as a VAG file.
  m_window->List()->SelectRow(2);
  m_ui.QueueFile((m_dir / "two.VAG").string());
  m_window->Command(CMD_SAVE_VAG);
  const auto vag = SampleVagBytes(m_window->SoundMemory(), m_window->SampleTable()[2]);
  EXPECT_EQ(ReadAll(m_dir / "two.VAG"), std::vector<uint8_t>(vag.begin(), vag.end()));

  // Another image, read-only, loads; then the saved one brings the list back.
  test::SoundImage other;
  other.Sample(0x2000, 9);
  const fs::path read_only = m_dir / "other.SBD";
  WriteAll(read_only, other.Bytes());
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  m_ui.QueueFile(read_only.string());
  m_window->Command(CMD_LOAD_SBD);
  EXPECT_EQ(ListLines(), QStringList{"002000"});
  m_ui.QueueFile(sbd.string());
  m_window->Command(CMD_LOAD_SBD);
  EXPECT_EQ(ListLines(), lines);
  EXPECT_EQ(m_window->List()->CurrentRow(), 0);

  // A file of the wrong size: a box naming both sizes; memory and list stay.
  const fs::path short_file = m_dir / "short.SBD";
  WriteAll(short_file, std::vector<uint8_t>(SOUND_MEMORY_BYTES - 1, 0));
  m_ui.QueueFile(short_file.string());
  m_ui.QueueAnswer(Answer::Ok);
  m_window->Command(CMD_LOAD_SBD);
  ASSERT_EQ(m_ui.Shown().back().kind, platform::ShownInteraction::Kind::MessageBox);
  EXPECT_NE(m_ui.Shown().back().text.find("524288"), std::string::npos);
  EXPECT_NE(m_ui.Shown().back().text.find("524287"), std::string::npos);
  EXPECT_EQ(ListLines(), lines);
  EXPECT_EQ(m_window->List()->CurrentRow(), 0);
}

TEST_F(SoundscopeWindow, SaveAllSamplesWritesEverySampleTwice) {
  LoadFromPs();
  EXPECT_EQ(StateOnOpening(CMD_SAVE_ALL), 0u);
  m_ui.QueueFile(m_dir.string());
  m_window->Command(CMD_SAVE_ALL);
  EXPECT_TRUE(m_ui.Shown().back().request.folder);
  for (uint32_t start : m_window->SampleTable()) {
    EXPECT_TRUE(fs::exists(SampleFilePath(m_dir.string(), start, "VAG"))) << start;
    EXPECT_TRUE(fs::exists(SampleFilePath(m_dir.string(), start, "WAV"))) << start;
  }
  // A second time asks before replacing them; Cancel writes nothing.
  const fs::path first = SampleFilePath(m_dir.string(), m_window->SampleTable()[0], "VAG");
  fs::remove(first);
  m_ui.QueueFile(m_dir.string());
  m_ui.QueueAnswer(Answer::Cancel);
  m_window->Command(CMD_SAVE_ALL);
  EXPECT_FALSE(fs::exists(first));
}

TEST_F(SoundscopeWindow, OpenFileListsItsSamplesWithTheirColumns) {
  LoadFromPs();
  const fs::path path = m_dir / "two.bin";
  WriteAll(path, TwoSampleFile());
  OpenThroughMenu(path);
  EXPECT_EQ(m_ui.Shown().back().caption, "Open a file to scan for samples");
  EXPECT_TRUE(m_ui.Shown().back().request.must_exist);
  EXPECT_EQ(Table(), (QStringList{"001000|9 / 144 B|0.006 s|56-252|(44100Hz)|file",
                                  "003000|20 / 320 B|0.013 s|none|(44100Hz)|file"}));
  EXPECT_EQ(m_window->Status()->Text(2), "2 samples in two.bin");
  EXPECT_EQ(m_window->Status()->Flags(1), platform::STATUS_NO_BORDERS);
  EXPECT_TRUE(m_window->SampleTable().empty());

  // Samples without a rate of their own follow the slider.
  QTest::keyClick(m_window->List(), Qt::Key_1);
  EXPECT_EQ(m_window->List()->Line(1)->text(COLUMN_LENGTH), "0.051 s");
  EXPECT_EQ(m_window->List()->Line(1)->text(COLUMN_RATE), "(11025Hz)");

  // They play like sound memory's samples, from the file's blocks.
  m_window->List()->SelectRow(1);
  const std::vector<uint8_t> file = TwoSampleFile();
  std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
  pcm.resize(DecodeSample(file, 0x3000, pcm).samples);
  m_sound.ClearPlayed();
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_EQ(m_sound.OpenedRates().back(), 11025u);
  EXPECT_EQ(m_window->Status()->Text(2), "Playing 003000 at 11025Hz");
  PlayFor(pcm.size() + 100);
  EXPECT_EQ(m_sound.Played(), pcm);
  EXPECT_EQ(m_window->Status()->Text(2), "Stopped"); // played to its end

  // A file dropped on the window is scanned the same way; Load from PS
  // brings sound memory back.
  LoadFromPs();
  EXPECT_EQ(m_window->List()->Count(), 4);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
  m_window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window.get(), &drop);
  WaitForScan();
  EXPECT_EQ(m_window->List()->Count(), 2);
  EXPECT_EQ(m_window->List()->Line(0)->text(COLUMN_SOURCE), "file");
}

TEST_F(SoundscopeWindow, BankListsProgramsAndTonesAndPlaysEachAtItsRate) {
  const fs::path path = m_dir / "two.vab";
  WriteAll(path, TwoToneBank());
  OpenThroughMenu(path);
  const QStringList table = Table();
  ASSERT_EQ(table.size(), 2);
  EXPECT_TRUE(table[0].endsWith("|9 / 144 B|0.006 s|56-252|44100Hz|bank program 0 tone 0")) << table[0].toStdString();
  EXPECT_TRUE(table[1].endsWith("|20 / 320 B|0.025 s|none|22050Hz|bank program 0 tone 1")) << table[1].toStdString();

  // Tone 1 plays at its own 22050 Hz at full pitch, and an octave lower at
  // half pitch; the WAV of it keeps its own rate.
  m_window->List()->SelectRow(1);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_EQ(m_sound.OpenedRates().back(), 22050u);
  EXPECT_EQ(m_window->Status()->Text(2), "Playing 000CB0 (bank program 0 tone 1) at 22050Hz");
  QTest::keyClick(m_window->List(), Qt::Key_2);
  EXPECT_EQ(m_sound.OpenedRates().back(), 11025u);
  EXPECT_EQ(m_window->List()->Line(1)->text(COLUMN_RATE), "22050Hz"); // its own rate stays
  const fs::path wav = m_dir / "tone1.WAV";
  m_ui.QueueFile(wav.string());
  m_window->Command(CMD_SAVE_WAV);
  EXPECT_EQ(base::LoadU32LE(ReadAll(wav).data() + 24), 22050u);

  // With a header the VAG says the tone's rate; without, the blocks alone.
  const fs::path headed = m_dir / "tone1.vag";
  m_ui.QueueFile(headed.string());
  m_window->Command(CMD_SAVE_VAG_HEADER);
  EXPECT_EQ(m_ui.Shown().back().caption, "Save selected one as VAG with header");
  const std::vector<uint8_t> bytes = ReadAll(headed);
  const std::vector<uint8_t> bank = TwoToneBank();
  const std::vector<uint8_t> blocks(bank.end() - 320, bank.end());
  ASSERT_EQ(bytes.size(), VAG_HEADER_SIZE + 16 + blocks.size());
  const std::optional<VagHeaderInfo> header = ReadVagHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->rate, 22050u);
  EXPECT_EQ(header->data_size, 16 + blocks.size());
  EXPECT_EQ(header->name, "tone1");
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 320, bytes.end()), blocks);
  const fs::path bare = m_dir / "bare.VAG";
  m_ui.QueueFile(bare.string());
  m_window->Command(CMD_SAVE_VAG);
  EXPECT_EQ(ReadAll(bare), blocks);

  // Save All with headers: each tone at its own rate.
  const fs::path folder = m_dir / "all";
  fs::create_directories(folder);
  m_ui.QueueFile(folder.string());
  m_window->Command(CMD_SAVE_ALL_HEADER);
  const std::vector<uint8_t> tone0 = ReadAll(folder / "000C20_P0T0.VAG");
  const std::vector<uint8_t> tone1 = ReadAll(folder / "000CB0_P0T1.VAG");
  ASSERT_TRUE(ReadVagHeader(tone0) && ReadVagHeader(tone1));
  EXPECT_EQ(ReadVagHeader(tone0)->rate, 44100u);
  EXPECT_EQ(ReadVagHeader(tone1)->rate, 22050u);
  EXPECT_EQ(base::LoadU32LE(ReadAll(folder / "000CB0_P0T1.WAV").data() + 24), 22050u);
}

TEST_F(SoundscopeWindow, AClickOnAColumnHeadSortsAndLinesKeepTheirSamples) {
  const fs::path path = m_dir / "two.bin";
  WriteAll(path, TwoSampleFile());
  OpenThroughMenu(path);
  m_window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  QHeaderView* head = m_window->List()->header();
  const auto click = [&](int column) {
    const QPoint middle(head->sectionViewportPosition(column) + head->sectionSize(column) / 2, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
  };
  struct Row {
    const char* name;
    int column;
    int clicks;
    QStringList offsets;
  };
  const Row rows[] = {
      {"loop, rising", COLUMN_LOOP, 1, {"003000", "001000"}},
      {"size, falling", COLUMN_SIZE, 2, {"003000", "001000"}},
      {"offset, rising", COLUMN_OFFSET, 1, {"001000", "003000"}},
      {"offset, falling", COLUMN_OFFSET, 1, {"003000", "001000"}},
  };
  for (const Row& row : rows) {
    for (int i = 0; i < row.clicks; ++i) click(row.column);
    QStringList offsets;
    for (int line = 0; line < m_window->List()->Count(); ++line)
      offsets << m_window->List()->Line(line)->text(COLUMN_OFFSET);
    EXPECT_EQ(offsets, row.offsets) << row.name;
  }
  // The first line is now the sample at 0x3000: it is the one that plays.
  m_window->List()->SelectRow(0);
  const std::vector<uint8_t> file = TwoSampleFile();
  std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
  pcm.resize(DecodeSample(file, 0x3000, pcm).samples);
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  PlayFor(pcm.size());
  EXPECT_EQ(m_sound.Played(), pcm);
}

TEST_F(SoundscopeWindow, WaveformMarksTheLoopAndThePlayPosition) {
  const fs::path path = m_dir / "two.bin";
  WriteAll(path, TwoSampleFile());
  OpenThroughMenu(path);
  WaveformView* wave = m_window->Waveform();
  m_window->List()->SelectRow(0);
  EXPECT_EQ(wave->Values(), 252u);
  ASSERT_EQ(wave->LoopRegion(), std::make_pair(size_t{56}, size_t{252}));
  // The loop part is shaded: a pixel near the bottom differs inside it
  // from one outside it.
  const QImage image = wave->grab().toImage();
  const int y = image.height() - 4;
  EXPECT_NE(image.pixel(wave->ColumnOf(200), y), image.pixel(wave->ColumnOf(20), y));
  EXPECT_FALSE(wave->Position());
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_TRUE(wave->Position());
  QTest::keyClick(m_window->List(), Qt::Key_S);
  EXPECT_FALSE(wave->Position());
  EXPECT_EQ(m_window->Status()->Text(2), "Stopped");

  m_window->List()->SelectRow(1);
  EXPECT_EQ(wave->Values(), 560u);
  EXPECT_FALSE(wave->LoopRegion());
}

TEST_F(SoundscopeWindow, EscCancelsAScanAndKeepsTheList) {
  LoadFromPs();
  const QStringList lines = ListLines();
  // A large sparse file: zeros that take a while to walk.
  const fs::path path = m_dir / "large.bin";
  { std::ofstream(path, std::ios::binary); }
  fs::resize_file(path, uint64_t{2} << 30);
  m_window->OpenFile(path.string());
  ASSERT_TRUE(m_window->Scanning());
  EXPECT_EQ(m_window->Status()->Text(2), "Scanning large.bin (Esc cancels)");
  QTest::keyClick(m_window->List(), Qt::Key_Escape);
  WaitForScan();
  EXPECT_EQ(m_window->Status()->Text(2), "Scan cancelled; the list is as it was");
  EXPECT_EQ(ListLines(), lines);
  EXPECT_EQ(m_window->Status()->Flags(1), platform::STATUS_NO_BORDERS);
}

TEST_F(SoundscopeWindow, SaysPlainlyThatThereIsNoSoundDevice) {
  NoSoundDevice none;
  m_window = std::make_unique<SoundWindow>(Link(), m_ui, none, "");
  LoadFromPs();
  QTest::keyClick(m_window->List(), Qt::Key_Return);
  EXPECT_EQ(m_window->Status()->Text(2), "No sound device: nothing can be heard");
  m_window.reset();
}

TEST_F(SoundscopeWindow, FilesThatCannotBeScannedAreToldAndChangeNothing) {
  LoadFromPs();
  const QStringList lines = ListLines();
  const fs::path empty = m_dir / "empty.bin";
  WriteAll(empty, {});
  const fs::path fifo = m_dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> truncated = TwoToneBank();
  truncated.resize(0x900);
  const fs::path bank = m_dir / "cut.vab";
  WriteAll(bank, truncated);
  const fs::path folder = m_dir / "folder";
  fs::create_directories(folder);
  const fs::path paths[] = {folder, empty, fifo, bank, m_dir / "missing.bin"};
  for (const fs::path& path : paths) {
    m_ui.ClearShown();
    m_ui.QueueAnswer(Answer::Ok);
    m_window->OpenFile(path.string());
    EXPECT_FALSE(m_window->Scanning()) << path;
    ASSERT_EQ(m_ui.BoxTexts().size(), 1u) << path;
    EXPECT_EQ(m_ui.BoxTexts()[0].rfind("soundscope version 0.01|Could not open ", 0), 0u) << m_ui.BoxTexts()[0];
    EXPECT_NE(m_ui.BoxTexts()[0].find(path.string()), std::string::npos) << m_ui.BoxTexts()[0];
    EXPECT_EQ(ListLines(), lines) << path;
    EXPECT_EQ(m_window->SampleTable().size(), 4u) << path;
  }
}

} // namespace
} // namespace soundscope
