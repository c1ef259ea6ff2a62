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

#include <atomic>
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
#include "cardvault/app/serial_dialog.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_clock_request.h"
#include "cardvault/core/pocket_picture.h"
#include "common/progress_display.h"
#include "link/link_claim.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

class QMenu;
class QMenuBar;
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
  // `on_closed` runs once when the window has closed.
  CardWindow(CardSession& session, platform::Interactions& ui, std::function<void()> on_closed = {},
             CardWindowTiming timing = {});
  ~CardWindow() override;

  // A menu command by identifier, as the menus and keys run it; greyed
  // commands do nothing.
  void Command(unsigned id);
  // Recomputes which items are greyed (done each time a menu opens).
  void UpdateMenuStates();

  QTreeWidget* List() const { return m_list; }
  QMenuBar* Menus() const { return m_menus; }
  // The "Command" menu, which the list's right button also shows.
  QMenu* CommandMenu() const { return m_command_menu; }
  platform::StatusBar* Status() const { return m_status; }
  const std::vector<DirectoryRecord>& Records() const { return m_records; }
  uint32_t UsedBlocks() const { return m_used_blocks; }
  const SlotSurvey& OtherSlot() const { return m_other; }
  // Waits for the worker under way, if any, to end (tests).
  void JoinWorker();
  // Card change poll periods that have ended so far (tests).
  uint64_t PollTicks() const { return m_poll_ticks; }

  // Where "Set Windows Time" takes the local time from (tests fix it).
  void SetTimeSource(TimeSource source) { m_time_source = std::move(source); }
  // The open screen viewer and serial dialog, or null.
  PocketViewer* Viewer() const { return m_viewer; }
  SerialDialog* SerialIdDialog() const { return m_serial_dialog; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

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
  void UploadCard();
  void CopyToOtherSlot();
  void DeleteFile();
  void Cancel();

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

  // Starts `work` on a worker inside `claim` (taken there, once a poll
  // holding the link has ended), with the progress display when
  // `progress`; its report is shown when it ends.
  void RunWorker(comms::CommandClaim claim, bool progress, std::function<Report()> work);
  // Starts `work` on a worker once it holds the link of `claim`; a command
  // that cannot have it says so instead (on a window not closing).
  void StartWorker(comms::CommandClaim claim, std::function<void(comms::LinkClaim)> work);
  void ShowReport(const Report& report);
  void ShowMessage(StatusMessage message);
  void ApplyListing(Listing listing, SlotSurvey other);
  void ShowSlot();
  void ShowIcons(bool shown);
  std::optional<std::string> AskFile(std::string_view title, std::string_view extension, bool save,
                                     const std::string& proposed = {});

  CardSession& m_session;
  platform::Interactions& m_ui;
  std::function<void()> m_on_closed;
  QMenuBar* m_menus = nullptr;
  QMenu* m_command_menu = nullptr;
  // What the slot's history held when last read.
  bool m_can_undo = false;
  bool m_can_redo = false;
  // The damage of the history last told in a message box.
  std::string m_told_history_problems;
  QTreeWidget* m_list = nullptr;
  platform::StatusBar* m_status = nullptr;
  platform::Timers m_timers;
  std::unique_ptr<common::ProgressDisplay> m_progress;
  const CardWindowTiming m_timing;
  std::thread m_worker;
  std::atomic<bool> m_closed{false};
  uint64_t m_poll_ticks = 0;
  // The slot changed while the link was busy: list it when the link is free.
  bool m_slot_listing_due = false;
  // The listing under way leaves the failure shown before it in place.
  bool m_failure_kept = false;

  uint8_t m_slot = 0; // the slot managed: 0 or 1
  // What the list shows: the last listing, as the window's thread keeps it.
  std::vector<DirectoryRecord> m_records;
  std::vector<QIcon> m_icons;
  uint32_t m_used_blocks = 0;
  // What the last listing found in the other slot, for "Copy to Other Slot".
  SlotSurvey m_other;

  // PocketStation functions.
  TimeSource m_time_source = SystemLocalTime;
  // Progress counted by the operation itself (the kernel ROM dump counts
  // its bytes over 128 exchanges); a total of 0 means the link's counters.
  std::atomic<uint32_t> m_own_total{0};
  std::atomic<uint32_t> m_own_done{0};
  QPointer<PocketViewer> m_viewer;
  QPointer<SerialDialog> m_serial_dialog;
};

} // namespace cardvault
