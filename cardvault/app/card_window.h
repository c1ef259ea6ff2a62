#pragma once

// cardvault's main window: the list of the saves on the card in the chosen
// slot (icon, file name, title, size), the "Edit" menu (Undo and Redo along
// the card's history, when the session keeps one), the "Command" and
// "Option" menus ("Command" also as a popup on the list's right button),
// and the three-part status bar: slot, message, transfer progress.
//
// Card operations run on one worker at a time, each inside a claim of the
// link's busy marker; the card change poll runs on the window's thread.
// Everything the operations do on the link is in CardSession.
//
// Polls (the card change poll, the screen viewer's) yield to commands: a
// command given while a poll holds the link stands in line
// (comms::CommandClaim), polls stand aside meanwhile, and its worker takes
// the link as soon as the poll under way ends. A command never waits on the
// window's thread, and one that cannot have the link within
// CardWindowTiming::claim_wait_ms says so in a message box. A command given
// while an operation runs (or another command waits) is ignored, as ever.
// Each listing also surveys the other slot (no icons), so that "Copy to
// Other Slot" knows whether that card has room.
//
// Each slot has its pane (list and status bar). One shows at a time, the
// managed slot's, unless "Side by Side" shows both: then a click in a
// pane makes its slot the managed one, and each listing lists both.
// A listing with icons reads each save's first icon frame; the other frames
// of animated icons are read after the list shows (card_window_frames.cpp),
// as a poll: only while the link is free, giving way to any command, and
// dropped once the list no longer shows that listing.
// Card files open into the built-in cartridge's slots from the File menu,
// the command line or a drop (card_window_files.cpp); saves are dragged
// between the panes and to and from the desktop (card_window_drops.cpp).

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include "cardvault/app/pocket_viewer.h"
#include "cardvault/app/properties_dialog.h"
#include "cardvault/app/rename_dialog.h"
#include "cardvault/app/serial_dialog.h"
#include "cardvault/app/slot_pane.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/drag_folder.h"
#include "cardvault/core/drop_plan.h"
#include "cardvault/core/file_choices.h"
#include "cardvault/core/pocket_clock_request.h"
#include "cardvault/core/pocket_picture.h"
#include "cardvault/core/vault_settings.h"
#include "common/progress_display.h"
#include "link/link_claim.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

class QMenu;
class QMenuBar;
class QMimeData;
class QTreeWidget;

namespace platform {
class Interactions;
struct InputEvent;
} // namespace platform

namespace cardvault {

// The window's periods, in milliseconds (tests shorten them).
struct CardWindowTiming {
  unsigned poll_ms = POLL_TIMER_MS;       // card change poll ("Auto Check")
  unsigned claim_wait_ms = CLAIM_WAIT_MS; // a command's longest wait for a poll
};

class CardWindow final : public QMainWindow {
public:
  // `session` (and its link record) and `ui` must outlive the window.
  // `on_closed` runs once when the window has closed. `card_files` (at
  // most two) are opened into slots 1 and 2 before the first listing.
  CardWindow(CardSession& session, platform::Interactions& ui, std::function<void()> on_closed = {},
             CardWindowTiming timing = {}, std::vector<std::string> card_files = {});
  ~CardWindow() override;

  // A menu command by identifier, as the menus and keys run it; greyed
  // commands do nothing.
  void Command(unsigned id);
  // Recomputes which items are greyed (done each time a menu opens).
  void UpdateMenuStates();

  QTreeWidget* List() const { return m_pane->List(); }
  QMenuBar* Menus() const { return m_menus; }
  // The "Command" menu, which the list's right button also shows.
  QMenu* CommandMenu() const { return m_command_menu; }
  platform::StatusBar* Status() const { return m_status; }
  SlotPane* Pane() const { return m_pane; }
  // The pane of slot 0 or 1 (shown or not).
  SlotPane* PaneOf(uint8_t slot) const { return m_panes[slot & 1]; }
  uint8_t ManagedSlot() const { return m_slot; }
  bool SideBySide() const { return m_side_by_side; }
  const VaultSettings& Settings() const { return m_settings; }

  // Makes `path` the card file of `slot` in the built-in cartridge (the
  // cartridge from then on) and lists it. A file that cannot be a card file
  // is refused in a box with the reason, and nothing changes; so is any
  // opening while an operation holds the link. True when it was opened.
  bool OpenCardFile(uint8_t slot, const std::string& path);

  // What a drag of the save `row` (its index in the pane's Records()) of
  // slot `slot`'s list carries: the save,
  // downloaded into a private temporary folder under its name in the
  // default format, as a file URL, and which save of which slot it is.
  // Null when the save cannot be had now (nothing is started then).
  QMimeData* DragData(uint8_t slot, int row);
  // What dropping `data` on slot `slot`'s list does: a save dragged from
  // the other list is copied there (as Copy to Other Slot); files from the
  // desktop are a card file to open in that slot and saves to upload to
  // it, one after another (as Upload File).
  void Drop(uint8_t slot, const QMimeData& data);
  // Saves of the last drop still to be uploaded.
  size_t DropsWaiting() const { return m_drops.size(); }
  const std::vector<DirectoryRecord>& Records() const { return m_pane->Records(); }
  uint32_t UsedBlocks() const { return m_pane->UsedBlocks(); }
  const SlotSurvey& OtherSlot() const { return m_other; }
  // Waits for the worker under way, if any, to end (tests).
  void JoinWorker();
  // Card change poll periods that have ended so far (tests).
  uint64_t PollTicks() const { return m_poll_ticks; }
  // Animated icons of the lists shown whose other frames are still to be
  // read (tests).
  bool MoreFramesDue() const { return !m_more_frames.empty() || m_frames_running; }

  // Where "Set Windows Time" takes the local time from (tests fix it).
  void SetTimeSource(TimeSource source) { m_time_source = std::move(source); }
  // The open screen viewer and serial dialog, or null.
  PocketViewer* Viewer() const { return m_viewer; }
  SerialDialog* SerialIdDialog() const { return m_serial_dialog; }
  // The open rename and Properties dialogs, or null.
  RenameDialog* RenameSaveDialog() const { return m_rename_dialog; }
  PropertiesDialog* Properties() const { return m_properties; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool OnListInput(const platform::InputEvent& input);
  bool Enabled(unsigned id) const;
  int SelectedRow() const;

  // False when the link is busy and no listing started.
  bool StartListing();
  void ChangeSlot();
  void ToggleShowIcon();
  void ToggleAutoCheck();
  void PollTick();
  void DownloadFile();
  void DownloadCard();
  void DownloadIcon();
  void UploadFile();
  // What became of a file offered for an upload.
  enum class UploadStep { Started, Dropped, Retry };
  // Upload File's checks and questions for the file `path` read as
  // `bytes`, then the upload on a worker inside `claim` (taken only then).
  UploadStep UploadBytes(comms::CommandClaim& claim, const std::string& path,
                         base::Result<std::vector<uint8_t>> bytes);
  // Upload File's chooser (proposing `proposed`), until a file is sent or
  // the user gives up.
  void UploadFromChooser(comms::CommandClaim claim, std::string proposed);
  void UploadCard();
  void CopyToOtherSlot();
  void DeleteFile();
  void Cancel();

  // Deleted saves, rename, format, properties, icon sizes
  // (card_window_edits.cpp).
  bool ShowingDeleted() const;
  void ToggleShowDeleted();
  void SetIconScale(unsigned id);
  void RestoreSave();
  void RenameSave();
  void FormatCard();
  void ShowProperties();

  // Edit > Undo / Redo (card_window_history.cpp): puts a card image of the
  // history back on a worker; a card changed since is written over only
  // when the user says so.
  void StepHistory(bool undo, bool force);
  void ShowHistoryStep(const base::Status& status, bool undo, uint8_t slot);
  // Reads the history of the slot shown: whether Undo and Redo have
  // something to do, and their items' states.
  void UpdateHistoryState();

  // PocketStation functions (card_window_pocket.cpp).
  void DownloadKernelRom();
  void SetPocketTime();
  void RewriteSerialId();
  void OpenSerialDialog(std::shared_ptr<comms::LinkClaim> claim, uint8_t slot,
                        std::optional<uint32_t> serial);
  void BrowsePk();
  void OpenViewer(uint8_t slot, const DisplayPicture& first);
  void ClosePocketWindows();

  // The other frames of animated icons (card_window_frames.cpp). A step
  // for the icons of one pane's listing: `records` and `icons` as listed,
  // the saves from `next` on still to be read.
  struct MoreFramesJob {
    uint8_t slot = 0;
    uint64_t serial = 0; // the pane's Serial() when listed
    std::vector<DirectoryRecord> records;
    std::vector<IconHeader> icons;
    size_t next = 0;
  };
  // What a run of the step brought back.
  struct MoreFramesRun {
    std::vector<MoreFramesJob> jobs;
    std::vector<size_t> started; // each job's `next` when the run began
    bool card_changed = false;
    bool link_failed = false;
  };
  // Queues the step for the animated icons `pane` shows from `icons`.
  void QueueMoreFrames(uint8_t slot, const std::vector<IconHeader>& icons);
  // Starts the queued steps on a worker when the link is free; otherwise
  // tries again shortly.
  void StartMoreFrames();
  void FinishMoreFrames(MoreFramesRun run);
  // Starts `run` on the window's worker, after the worker before it ended
  // (waited for there, never on the window's thread).
  void SpawnWorker(std::function<void()> run);

  // Starts `work` on a worker inside `claim` (taken there, once a poll
  // holding the link has ended), with the progress display when
  // `progress`; its report is shown when it ends.
  void RunWorker(comms::CommandClaim claim, bool progress, std::function<Report()> work);
  // Starts `work` on a worker once it holds the link of `claim`; a command
  // that cannot have it says so instead (on a window not closing).
  void StartWorker(comms::CommandClaim claim, std::function<void(comms::LinkClaim)> work);
  void ShowReport(const Report& report);
  void ShowMessage(StatusMessage message);
  // The other slot's listing, side by side.
  struct BesideListing {
    Listing listing;
    DeletedListing deleted;
  };
  void ApplyListing(Listing listing, SlotSurvey other, DeletedListing deleted = {},
                    std::optional<BesideListing> beside = {});
  void ShowSlot();
  std::optional<std::string> AskFile(std::string_view title, std::string_view extension, bool save,
                                     const std::string& proposed = {},
                                     const std::vector<ChooserFilter>& filters = {});

  // The File menu and card files (card_window_files.cpp).
  void AddFileMenu();
  void AddOptionItems(QMenu* option);
  bool LinkFreeForCommand();
  void OpenCardFileCommand();
  void NewCardFile();
  void OpenRecent(size_t index);
  void ShowRecentFiles();
  void SetSaveFormat(unsigned id);
  void UpdateTitle();
  void SaveSettings();

  // Both slots side by side (card_window_files.cpp).
  void ToggleSideBySide();
  // Makes `slot` the managed one, keeping both panes as they are.
  void ManageSlot(uint8_t slot);
  void UseSlot(uint8_t slot);

  // Drags and drops (card_window_drops.cpp).
  void InstallDragDrop(uint8_t slot);
  void StartDrag(uint8_t slot, int row);
  void CopyDropped(uint8_t from_slot, int row, const std::string& name, uint8_t to_slot);
  // Uploads the next waiting dropped save, when the link is free.
  void ContinueDrops();

  CardSession& m_session;
  platform::Interactions& m_ui;
  std::function<void()> m_on_closed;
  QMenuBar* m_menus = nullptr;
  std::array<SlotPane*, 2> m_panes{};      // one per slot
  SlotPane* m_pane = nullptr;              // the managed slot's
  platform::StatusBar* m_status = nullptr; // the managed pane's
  QWidget* m_client = nullptr;
  QMenu* m_command_menu = nullptr;
  // What the slot's history held when last read.
  bool m_can_undo = false;
  bool m_can_redo = false;
  // The damage of the history last told in a message box.
  std::string m_told_history_problems;
  platform::Timers m_timers;
  std::array<std::unique_ptr<common::ProgressDisplay>, 2> m_progresses; // one per pane
  common::ProgressDisplay* m_progress = nullptr;                        // the managed pane's
  const CardWindowTiming m_timing;
  std::thread m_worker;
  std::atomic<bool> m_closed{false};
  uint64_t m_poll_ticks = 0;
  // The slot changed while the link was busy: list it when the link is free.
  bool m_slot_listing_due = false;
  // The listing under way leaves the failure shown before it in place.
  bool m_failure_kept = false;

  uint8_t m_slot = 0; // the slot managed: 0 or 1
  // What the last listing found in the other slot, for "Copy to Other Slot".
  SlotSurvey m_other;
  bool m_side_by_side = false;
  // The next listing leaves the lists as they are until it arrives.
  bool m_keep_lists = false;
  // Card files named at start are being opened: the first listing follows.
  bool m_starting = false;
  // Steps of the animated icons still to run, and whether one runs.
  std::vector<MoreFramesJob> m_more_frames;
  bool m_frames_running = false;

  // Recent card files and the default save format.
  VaultSettings m_settings;
  QMenu* m_file_menu = nullptr;
  // Dropped saves still to upload, to slot m_drop_slot.
  std::deque<DroppedSave> m_drops;
  uint8_t m_drop_slot = 0;
  // Where dragged saves are written for the file manager; made at the first drag.
  std::unique_ptr<DragFolder> m_drag_folder;

  // PocketStation functions.
  TimeSource m_time_source = SystemLocalTime;
  // Progress counted by the operation itself (the kernel ROM dump counts
  // its bytes over 128 exchanges); a total of 0 means the link's counters.
  std::atomic<uint32_t> m_own_total{0};
  std::atomic<uint32_t> m_own_done{0};
  QPointer<PocketViewer> m_viewer;
  QPointer<SerialDialog> m_serial_dialog;
  QPointer<RenameDialog> m_rename_dialog;
  QPointer<PropertiesDialog> m_properties;
};

} // namespace cardvault
