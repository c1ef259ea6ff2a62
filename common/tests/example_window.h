#pragma once

// A small program window built from every piece of the platform layer and
// the shared window routines, the way the suite's programs use them: menus
// by identifier, a popup at the mouse, check marks, a Shift-JIS word list
// with keys, message boxes, file choosing, the clipboard, a picture, sound
// buffers, a worker transfer with the progress bar, and the command line.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>

#include "common/progress_display.h"
#include "platform/dib.h"
#include "platform/interactions.h"
#include "platform/sound_device.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

class QListWidget;
class QMenuBar;

namespace example {

inline constexpr unsigned CMD_OPEN = 100;
inline constexpr unsigned CMD_SAVE = 101;
inline constexpr unsigned CMD_TRANSFER = 102;
inline constexpr unsigned CMD_EXIT = 103;
inline constexpr unsigned CMD_IGNORE_LOOP = 200;
inline constexpr unsigned CMD_SCALED = 201;
inline constexpr unsigned CMD_COPY = 300;

inline constexpr char CAPTION[] = "example v0.01";

class ExampleWindow final : public QMainWindow {
public:
  // `words` are Shift-JIS; `argv` gives the proposed save name (second name).
  ExampleWindow(platform::Interactions& ui, platform::SoundDevice& sound, std::vector<std::string> words,
                int argc, const char* const* argv);
  ~ExampleWindow() override;

  void Command(unsigned id);
  QListWidget* List() const { return m_list; }
  QMenuBar* Menus() const { return m_menus; }
  platform::StatusBar* Status() const { return m_status; }
  platform::DibView* Picture() const { return m_picture; }
  const std::vector<std::string>& Words() const { return m_words; }
  const std::string& ProposedName() const { return m_path; }
  bool TransferRunning() const { return m_busy.load() != 0; }

  // The link record's counters, as a worker advances them.
  std::atomic<uint32_t> progress_total{0};
  std::atomic<uint32_t> progress_done{0};
  // The worker waits for this many steps to be released (tests), or runs
  // freely when negative.
  std::atomic<int> transfer_steps_allowed{-1};
  int transfer_step_ms = 40; // pause after each step of the transfer

private:
  bool OnListInput(int kind, uint8_t key);
  void Open();
  void Save();
  void StartTransfer();
  void DeleteSelected();
  void CopyWords();
  void PlaySelected();

  platform::Interactions& m_ui;
  platform::SoundDevice& m_sound;
  std::vector<std::string> m_words; // Shift-JIS, as the list shows them
  std::string m_path;               // proposed and chosen file name
  QMenuBar* m_menus = nullptr;
  QListWidget* m_list = nullptr;
  platform::DibView* m_picture = nullptr;
  platform::StatusBar* m_status = nullptr;
  platform::Timers m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  std::atomic<uint32_t> m_busy{0};
  std::thread m_worker;
  std::vector<uint8_t> m_pcm;
  platform::WaveHeader m_header;
};

} // namespace example
