#pragma once

// soundscope's window: the pitch slider on top, the list of samples found
// in sound memory (six-digit offsets), a two-part status bar (the rate, and
// the progress bar while a load from the console runs), and the menu bar
// with "Command" (also a popup on the right button) and "Option".
//
// In the list: Enter, Space or a double click play the selected sample;
// 1, 2 and 3 set the pitch to 1024, 2048 and 4096 and play again; S stops.
//
// A load from the console runs on a worker inside a claim of the link
// record's busy marker (comms::LinkClaim); the new image is handed to the UI thread whole and
// replaces sound memory there, so nothing on the UI thread ever sees it
// half written.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>

#include "base/error.h"
#include "common/progress_display.h"
#include "link/comms.h"
#include "platform/status_bar.h"
#include "platform/timers.h"
#include "soundscope/app/sample_player.h"

class QListWidget;
class QMenuBar;
class QSlider;

namespace platform {
class Interactions;
class SoundDevice;
struct InputEvent;
} // namespace platform

namespace soundscope {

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

  QListWidget* List() const { return m_list; }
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
  void SaveWav();
  void SaveVag();
  void SaveSbd();
  void SaveAll();
  int SelectedRow() const;

  comms::LinkRecord& m_link;
  platform::Interactions& m_ui;
  std::function<void()> m_on_closed;

  std::vector<uint8_t> m_memory; // sound memory, replaced whole by a load
  std::vector<uint32_t> m_table; // sample starts; list line i is entry i
  std::vector<int16_t> m_pcm;    // the play buffer
  std::string m_path;            // the shared file name of every chooser
  uint32_t m_rate;

  QMenuBar* m_menus = nullptr;
  QSlider* m_slider = nullptr;
  QListWidget* m_list = nullptr;
  platform::StatusBar* m_status = nullptr;
  platform::Timers m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  SamplePlayer m_player;
  std::thread m_worker;
};

} // namespace soundscope
