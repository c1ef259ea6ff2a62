#pragma once

// framegrab's main window: the last picture at its natural size, the
// Command menu (AutoSnap, Manual Snap, Save to BMP; also on a right click)
// and the Option menu (Setting Port), a status bar whose first part shows
// the transfer progress, Esc to cancel a snap and Ctrl+C to copy the
// picture.
//
// Snaps run on a worker thread, one at a time: the link record's busy
// marker is claimed (comms::LinkClaim) on the UI thread before the worker
// starts and released on the UI thread once the outcome is in. The worker builds the new
// picture in a spare buffer; the UI thread swaps it in whole, so painting,
// saving and copying always see one whole picture.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QMainWindow>

#include "framegrab/core/picture.h"
#include "framegrab/core/snap_request.h"
#include "link/link_claim.h"

class QMenuBar;

namespace comms {
struct LinkRecord;
}
namespace common {
class ProgressDisplay;
}
namespace platform {
class DibView;
class Interactions;
class StatusBar;
class Timers;
struct InputEvent;
} // namespace platform

namespace framegrab {

class ManualSnapDialog;
struct SnapBuffers;

class GrabWindow final : public QMainWindow {
public:
  // `link` (set up by the program) and `ui` must outlive the window.
  // `save_path` is the name the Save dialog proposes first. `on_closed`
  // runs once when the window has closed (the program then ends).
  GrabWindow(comms::LinkRecord& link, platform::Interactions& ui, std::string save_path,
             std::function<void()> on_closed = nullptr);
  // Cancels a snap still running and waits for its worker to let go of
  // the buffers.
  ~GrabWindow() override;

  // The commands, as the menus run them.
  void AutoSnap();
  void OpenManualSnap();
  void SaveToBmp();
  void SettingPort();
  void CopyToClipboard();

  // Starts a snap of `manual` (or of the displayed area for null) unless
  // one runs; false when one runs.
  bool StartSnap(const SnapRequest* manual);
  bool SnapRunning() const;

  const Picture& CurrentPicture() const { return m_picture; }
  const QImage& CurrentImage() const { return m_image; }
  SnapRequest& Request() { return m_request; }
  ManualSnapDialog* ManualDialog() const { return m_manual.get(); }
  platform::DibView* View() const { return m_view; }
  platform::StatusBar* Status() const { return m_status; }
  QMenuBar* Menus() const { return m_menus; }
  const std::string& SavePath() const { return m_save_path; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void OnCommand(unsigned id);
  bool OnInput(const platform::InputEvent& input);
  void FinishSnap(bool ok);
  void ShowPicture();

  comms::LinkRecord& m_link;
  platform::Interactions& m_ui;
  std::string m_save_path;
  std::function<void()> m_on_closed;
  SnapRequest m_request;

  Picture m_picture; // the current picture; UI thread only
  QImage m_image;    // the same, as shown
  // Written by the worker while it runs, then swapped in by the UI thread.
  std::unique_ptr<SnapBuffers> m_spare;
  std::atomic<bool> m_worker_running{false};
  std::optional<comms::LinkClaim> m_claim; // held from StartSnap to FinishSnap

  QMenuBar* m_menus = nullptr;
  platform::DibView* m_view = nullptr;
  platform::StatusBar* m_status = nullptr;
  std::unique_ptr<platform::Timers> m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  std::unique_ptr<ManualSnapDialog> m_manual;
};

} // namespace framegrab
