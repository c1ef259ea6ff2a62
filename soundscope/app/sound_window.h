#pragma once

// soundscope's window: the pitch slider on top, the list of samples (found
// in sound memory, or in a file opened or dropped on the window) with its
// columns, the selected sample's waveform under it, a three-part status bar
// (the rate; the progress bar while a load or a scan runs; what happens:
// playing, no sound device, a scan's outcome), and the menu bar with
// "Command" (also a popup on the right button) and "Option".
//
// In the list: Enter, Space or a double click play the selected sample;
// 1, 2 and 3 set the pitch to 1024, 2048 and 4096 and play again; S stops;
// Esc cancels a scan. A sample with its own rate (a bank's tone, a VAG
// header) plays at that rate at full pitch, and lower in proportion to the
// slider; others play at the slider's rate.
//
// A file is scanned on a worker (soundscope/core/sample_file.h); the
// samples it found replace the list on the UI thread, while the file stays
// open for their blocks. A file that cannot be opened changes nothing.
//
// A load from the console runs on a worker inside a claim of the link
// record's busy marker (comms::LinkClaim); the new image is handed to the UI thread whole and
// replaces sound memory there, so nothing on the UI thread ever sees it
// half written.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "base/error.h"
#include "common/progress_display.h"
#include "link/comms.h"
#include "platform/status_bar.h"
#include "platform/timers.h"
#include "soundscope/app/sample_player.h"
#include "soundscope/core/file_scan.h"
#include "soundscope/core/found_sample.h"

class QMenuBar;
class QSlider;

namespace platform {
class Interactions;
class SoundDevice;
struct InputEvent;
} // namespace platform

namespace soundscope {

class SampleFile;
class SampleList;
class WaveformView;

class SoundWindow final : public QMainWindow {
public:
  // `link`, `interactions` and `sound` must outlive the window.
  // `proposed_name` starts the shared file name of the file choosers.
  // `on_closed` runs once when the window has closed.
  SoundWindow(comms::LinkRecord& link, platform::Interactions& interactions, platform::SoundDevice& sound,
              std::string proposed_name, std::function<void()> on_closed = {});
  ~SoundWindow() override;

  // The menu commands, by identifier, as the menus run them.
  void Command(unsigned id);
  // The list's actions.
  void PlaySelected();
  void SetPitch(uint32_t pitch);
  void StopPlayback();
  // Scans `path` on a worker and lists what it finds (Open File, a drop,
  // --open). Ignored while a load or a scan runs.
  void OpenFile(const std::string& path);
  // Stops a scan under way; the list stays as it was.
  void CancelScan();

  SampleList* List() const { return m_list; }
  WaveformView* Waveform() const { return m_wave; }
  const std::vector<FoundSample>& Samples() const { return m_samples; }
  bool Scanning() const { return m_scanning.load(); }
  QSlider* Slider() const { return m_slider; }
  QMenuBar* Menus() const { return m_menus; }
  platform::StatusBar* Status() const { return m_status; }
  const std::vector<uint8_t>& SoundMemory() const { return m_memory; }
  const std::vector<uint32_t>& SampleTable() const { return m_table; }
  uint32_t Rate() const { return m_rate; }
  bool Loading() const { return m_link.busy.load() != 0; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void BuildMenus();
  void BuildControls();
  void UpdateMenuStates();
  bool OnListInput(const platform::InputEvent& input);
  void ShowCommandPopup();
  void ShowMessage(const std::string& text);
  void ReportSaveFailure(const base::Error& error);

  void LoadFromPs();
  void OnLoaded(const base::Result<std::vector<uint8_t>>& result);
  void LoadFromSbd();
  void RefreshList();
  void ShowSamples();
  void ChooseFileToOpen();
  void OnScanned(const std::shared_ptr<SampleFile>& file, const FileScanResult& result);
  void SaveWav();
  void SaveVag(bool header);
  void SaveSbd();
  void SaveAll(bool header);
  int SelectedRow() const;

  // The sample's blocks from sound memory or from the open file.
  base::Result<std::vector<uint8_t>> Blocks(const FoundSample& sample) const;
  // The rate `sample` plays at: its own, scaled by the slider, or the slider's.
  uint32_t PlayRate(const FoundSample& sample) const;
  void ShowSelectedWaveform();
  void OnPlaybackEnded();
  void MovePlayPosition();
  void SetNote(const std::string& text);
  // Starts the sample in the play buffer again at its rate, and says so.
  void RestartPlayback();

  comms::LinkRecord& m_link;
  platform::Interactions& m_ui;
  std::function<void()> m_on_closed;

  std::vector<uint8_t> m_memory;      // sound memory, replaced whole by a load
  std::vector<uint32_t> m_table;      // sound memory's sample starts (empty for a file)
  std::vector<FoundSample> m_samples; // what the list shows; its lines keep their index here
  std::shared_ptr<SampleFile> m_file; // the file the samples came from; none: sound memory
  std::vector<int16_t> m_pcm;         // the play buffer
  // The sample in the play buffer: its line's index (-1 once the list has
  // changed), the sample, its values, loop start and rate.
  int m_played = -1;
  std::optional<FoundSample> m_played_sample;
  size_t m_played_values = 0;
  std::optional<size_t> m_played_loop;
  uint32_t m_played_rate = 0;
  std::string m_path; // the shared file name of every chooser
  uint32_t m_rate;

  QMenuBar* m_menus = nullptr;
  QSlider* m_slider = nullptr;
  SampleList* m_list = nullptr;
  WaveformView* m_wave = nullptr;
  platform::StatusBar* m_status = nullptr;
  QTimer m_position_timer;
  QElapsedTimer m_play_clock;
  // A scan under way: its progress, in KiB, and its cancel mark.
  std::atomic<bool> m_scanning{false};
  std::atomic<bool> m_scan_cancel{false};
  std::atomic<uint32_t> m_scan_total{0};
  std::atomic<uint32_t> m_scan_done{0};
  platform::Timers m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  SamplePlayer m_player;
  std::thread m_worker;
};

} // namespace soundscope
