#pragma once

// framegrab's main window: the last picture at its natural size, the
// Command menu (AutoSnap, Manual Snap, Save to BMP; also on a right click)
// and the Option menu (Setting Port), a status bar whose first part shows
// the transfer progress, Esc to cancel a snap and Ctrl+C to copy the
// picture.
//
// It is also a frame buffer viewer (viewer_state.h): the picture can be
// looked at as 4-, 8-, 15- or 24-bit through a palette picked from it,
// zoomed and panned (frame_view.h), a rectangle picked with the mouse and
// snapped or saved (PNG, BMP or TIM); a dump, TIM files or an emulator's
// frame buffer (emulator_fetch.h) can be opened instead of snapping. The
// window's code is split: grab_window.cpp holds the menus and the snaps,
// grab_window_viewer.cpp the viewer's commands.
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

#include "framegrab/app/viewer_settings.h"
#include "framegrab/app/viewer_state.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/picture.h"
#include "framegrab/core/snap_area.h"
#include "framegrab/core/snap_request.h"
#include "link/link_claim.h"

class QMenu;
class QMenuBar;
class QTimer;

namespace comms {
struct LinkRecord;
}
namespace common {
class ProgressDisplay;
}
namespace platform {
class Interactions;
class StatusBar;
class Timers;
struct InputEvent;
} // namespace platform

namespace framegrab {

class EmulatorFetch;
class FrameView;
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

  // The viewer's commands (grab_window_viewer.cpp). Failures are told in
  // a message box and change nothing.
  bool SetViewDepth(ViewDepth depth);
  bool SetPalette(uint32_t x, uint32_t y);
  void ChoosePalette();
  void SetMarkSemiTransparent(bool mark);
  void SetZoom(int zoom); // 1 to 8, or FrameView::ZOOM_FIT
  bool OpenFile(const std::string& path);
  void OpenFileCommand();
  void SnapSelection();
  void SaveSelection();
  void SelectImage(size_t index);
  void EmulatorCommand();
  // Fetches from the emulator at the stored address unless a fetch runs.
  void RefreshFromEmulator();
  bool FetchRunning() const;
  // The fetch's time limit, for tests.
  void SetFetchTimeLimit(int ms);

  // The frame buffer rectangle of the selection, or of the whole picture
  // when nothing is selected.
  FrameRect SelectedRect() const;
  const ViewerState& Viewer() const { return m_viewer; }
  const ViewerSettings& Settings() const { return m_settings; }

  // Starts a snap of `manual` (or of the displayed area for null) unless
  // one runs; false when one runs.
  bool StartSnap(const SnapRequest* manual);
  bool SnapRunning() const;

  const Picture& CurrentPicture() const { return m_picture; }
  const QImage& CurrentImage() const { return m_image; }
  SnapRequest& Request() { return m_request; }
  ManualSnapDialog* ManualDialog() const { return m_manual.get(); }
  FrameView* View() const { return m_view; }
  platform::StatusBar* Status() const { return m_status; }
  QMenuBar* Menus() const { return m_menus; }
  const std::string& SavePath() const { return m_save_path; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void OnCommand(unsigned id);
  bool OnInput(const platform::InputEvent& input);
  void FinishSnap(bool ok, SnapArea area);
  void ShowPicture();
  // Menus and keys of the viewer, on the menus the window has built.
  void AddViewerMenus(QMenu* command, QMenu* option);
  void UpdateViewerMenus();
  bool RunViewerCommand(unsigned id);
  // Decodes the shown rectangle with `options` into the picture; on failure
  // tells why (when `tell`) and keeps the old picture and options.
  bool ShowDecoded(const DecodeOptions& options, bool tell = true);
  // Sets the window's size for the picture: at 1x it fits the picture (as
  // far as the screen allows), beyond it the window may be resized.
  void FitWindow();
  void ShowHover(std::optional<FramePoint> point);
  void SetInfo(const QString& text);
  void TellError(const std::string& text);
  void TakeFrame(FrameBuffer frame, const QString& info);
  void OnFetched(base::Result<std::vector<uint8_t>> fetched);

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
  FrameView* m_view = nullptr;
  platform::StatusBar* m_status = nullptr;
  std::unique_ptr<platform::Timers> m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  std::unique_ptr<ManualSnapDialog> m_manual;

  ViewerState m_viewer;
  ViewerSettings m_settings;
  DecodedImage m_decoded;
  QString m_info; // what was snapped or opened last
  // The depth a Snap Selection asked to keep when it is 4 or 8 bits.
  std::optional<ViewDepth> m_snap_keeps_depth;
  std::unique_ptr<EmulatorFetch> m_fetch;
  QTimer* m_refresh = nullptr;
  QMenu* m_images = nullptr;
};

} // namespace framegrab
