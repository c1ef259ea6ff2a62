#include "cardvault/app/card_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "base/file_io.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/messages.h"
#include "common/choose_file_name.h"
#include "common/menu_items.h"
#include "link/dialog/port_dialog.h"
#include "link/dialog/port_title.h"
#include "link/dialog/start_check.h"
#include "platform/application.h"
#include "platform/input_hook.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "platform/shift_jis.h"

namespace cardvault {
namespace {

QString Text(std::string_view ascii) {
  return QString::fromUtf8(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

// The file a user chose for an upload, whole. A file longer than `limit`
// is refused before anything is read (TooLarge: it cannot be what was asked
// for); a FIFO or a device is refused too, instead of blocking the window.
base::Result<std::vector<uint8_t>> ReadChosenFile(const std::string& path, size_t limit) {
  return base::ReadWholeFile(path, limit);
}

// The refusal of a delete, an overwrite or a copy whose card changed since
// it was listed.
bool ChangedSinceListed(const base::Status& status) {
  return !status && status.Failure().Code() == base::ErrorCode::Changed;
}

} // namespace

CardWindow::CardWindow(CardSession& session, platform::Interactions& ui, std::function<void()> on_closed,
                       CardWindowTiming timing, std::vector<std::string> card_files)
    : m_session(session), m_ui(ui), m_on_closed(std::move(on_closed)), m_timing(timing) {
  setObjectName(WINDOW_CLASS_NAME);
  m_settings = LoadVaultSettings();

  // Menu 102, after the File menu.
  m_menus = new QMenuBar(this);
  AddFileMenu();
  QMenu* edit = platform::AddSubmenu(m_menus, "Edit");
  QAction* undo = platform::AddMenuCommand(edit, "Undo", CMD_UNDO);
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = platform::AddMenuCommand(edit, "Redo", CMD_REDO);
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  QMenu* command = platform::AddSubmenu(m_menus, "Command");
  m_command_menu = command;
  platform::AddMenuCommand(command, "Change SLOT", CMD_CHANGE_SLOT);
  platform::AddMenuCommand(command, "Refresh", CMD_REFRESH);
  QMenu* download = platform::AddSubmenu(command, "Download");
  platform::AddMenuCommand(download, "File", CMD_DOWNLOAD_FILE);
  platform::AddMenuCommand(download, "Card", CMD_DOWNLOAD_CARD);
  platform::AddMenuCommand(download, "Icon", CMD_DOWNLOAD_ICON);
  QMenu* upload = platform::AddSubmenu(command, "Upload");
  platform::AddMenuCommand(upload, "File", CMD_UPLOAD_FILE);
  platform::AddMenuCommand(upload, "Card", CMD_UPLOAD_CARD);
  platform::AddMenuCommand(command, "Copy to Other Slot", CMD_COPY_OTHER_SLOT);
  QMenu* pocket = platform::AddSubmenu(command, "PocketStation");
  platform::AddMenuCommand(pocket, "Download KernelROM", CMD_KERNEL_ROM);
  platform::AddMenuCommand(pocket, "Rewrite Serial ID", CMD_SERIAL_ID);
  platform::AddMenuCommand(pocket, "Set Windows Time", CMD_SET_TIME);
  platform::AddMenuCommand(pocket, "Browse PK", CMD_BROWSE_PK);
  platform::AddMenuCommand(command, "Delete File", CMD_DELETE_FILE);
  platform::AddMenuCommand(command, "Restore Save", CMD_RESTORE_SAVE);
  platform::AddMenuCommand(command, "Rename...", CMD_RENAME);
  platform::AddMenuCommand(command, "Format Card...", CMD_FORMAT_CARD);
  platform::AddMenuCommand(command, "Properties", CMD_PROPERTIES);
  command->addSeparator();
  platform::AddMenuCommand(command, "Show Icon", CMD_SHOW_ICON);
  platform::AddMenuCommand(command, "Auto Check", CMD_AUTO_CHECK);
  QMenu* option = platform::AddSubmenu(m_menus, "Option");
  platform::AddMenuCommand(option, "Setting Port", CMD_SETTING_PORT);
  platform::AddMenuCommand(option, "Show Deleted", CMD_SHOW_DELETED);
  QMenu* icon_size = platform::AddSubmenu(option, "Icon Size");
  platform::AddMenuCommand(icon_size, "1x", CMD_ICON_1X);
  platform::AddMenuCommand(icon_size, "2x", CMD_ICON_2X);
  platform::AddMenuCommand(icon_size, "3x", CMD_ICON_3X);
  common::SetMenuItemState(m_menus, CMD_ICON_1X, common::MENU_CHECKED);
  AddOptionItems(option);
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { Command(id); });
  // The shortcuts work while their items are greyed too: Command() checks.
  for (QAction* action : {undo, redo}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  platform::OnMenuOpening(m_menus, [this] { UpdateMenuStates(); });
  setMenuBar(m_menus);

  // One pane per slot, side by side; the managed slot's alone shows
  // unless both are asked for.
  m_client = new QWidget(this);
  auto* panes = new QHBoxLayout(m_client);
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(PANE_GAP);
  comms::LinkRecord& link = m_session.Link();
  for (uint8_t slot = 0; slot < 2; ++slot) {
    SlotPane* pane = new SlotPane(m_client);
    m_panes[slot] = pane;
    panes->addWidget(pane);
    pane->ShowSlot(slot);
    pane->OnInput([this, slot](const platform::InputEvent& input) {
      // A click in the other pane of the side-by-side view manages its slot.
      if (m_side_by_side && slot != m_slot &&
          (input.kind == platform::InputKind::LeftButtonDown ||
           input.kind == platform::InputKind::RightButtonDown ||
           input.kind == platform::InputKind::LeftDoubleClick))
        ManageSlot(slot);
      return OnListInput(input);
    });
    platform::StatusBar& status = *pane->Status();
    m_progresses[slot] = std::make_unique<common::ProgressDisplay>(
        status, PROGRESS_PART, m_timers, PROGRESS_X0, status.PartRect(0).height(),
        [this, &link] { return m_own_total ? m_own_total.load() : link.progress_total.load(); },
        [this, &link] { return m_own_total ? m_own_done.load() : link.progress_done.load(); });
    InstallDragDrop(slot);
  }
  setCentralWidget(m_client);
  setAcceptDrops(true);
  UseSlot(0);
  m_panes[1]->hide();
  // The window starts at the size it always had, and may grow from there.
  resize(sizeHint());

  // A damaged settings file is told before the first listing, which then
  // goes to the port chosen; the title names the port, or the card file.
  // Card files named at start stand for the port of the settings file.
  if (card_files.empty()) comms::CheckPortSettingsAtStart(link, m_ui, this, std::string(messages::CAPTION));
  // The first listing, below, lists them.
  m_starting = true;
  for (size_t slot = 0; slot < card_files.size() && slot < 2; ++slot)
    OpenCardFile(static_cast<uint8_t>(slot), card_files[slot]);
  m_starting = false;
  UpdateTitle();

  // Both check items start on; "Show Icon" lists the card.
  Command(CMD_AUTO_CHECK);
  Command(CMD_SHOW_ICON);
}

CardWindow::~CardWindow() {
  m_closed = true; // a command still waiting in line is not started
  ClosePocketWindows();
  m_timers.Kill(POLL_TIMER_ID);
  m_timers.Kill(MORE_FRAMES_TIMER_ID);
  Cancel();
  JoinWorker();
  m_progresses = {};
}

void CardWindow::JoinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

void CardWindow::Cancel() {
  comms::LinkRecord& link = m_session.Link();
  link.cancel[0] = 1;
  link.cancel[1] = 1;
}

void CardWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (m_closed) return;
  m_closed = true;
  m_timers.Kill(POLL_TIMER_ID);
  m_timers.Kill(MORE_FRAMES_TIMER_ID);
  ClosePocketWindows();
  // An operation under way is cancelled and waited for, so that the link
  // is free to leave the card service.
  Cancel();
  JoinWorker();
  comms::LinkRecord& link = m_session.Link();
  if (auto claim = comms::LinkClaim::Try(link)) {
    const uint32_t timeout = link.timeout;
    link.timeout = CLOSE_TIMEOUT_MS;
    m_session.LeaveService();
    link.timeout = timeout;
  }
  if (m_on_closed) std::exchange(m_on_closed, nullptr)();
}

void CardWindow::keyPressEvent(QKeyEvent* event) {
  if (platform::VirtualKeyFromQt(event->key()) == platform::key::ESCAPE) {
    Cancel();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

bool CardWindow::OnListInput(const platform::InputEvent& input) {
  switch (input.kind) {
  case platform::InputKind::RightButtonDown:
    common::ShowPopupMenuAtCursor(this, m_menus,
                                  static_cast<int>(m_menus->actions().indexOf(m_command_menu->menuAction())));
    return true;
  case platform::InputKind::LeftDoubleClick:
    // A save's Properties (a deleted save's row only selects it).
    if (QTreeWidgetItem* item = List()->itemAt(List()->viewport()->mapFrom(List(), input.position))) {
      List()->setCurrentItem(item);
      Command(CMD_PROPERTIES);
    }
    return true;
  case platform::InputKind::KeyDown:
    if (input.virtual_key == 'C')
      Command(CMD_CHANGE_SLOT);
    else if (input.virtual_key == 'B')
      Command(CMD_SIDE_BY_SIDE);
    else if (input.virtual_key == platform::key::DELETE)
      Command(CMD_DELETE_FILE);
    else if (input.virtual_key == platform::key::ENTER)
      Command(CMD_DOWNLOAD_FILE);
    else if (input.virtual_key == 'X')
      close();
    else if (input.virtual_key == platform::key::ESCAPE)
      Cancel();
    // Every other key is taken without effect.
    return true;
  default:
    return false;
  }
}

int CardWindow::SelectedRow() const { return m_pane->SelectedRow(); }

bool CardWindow::Enabled(unsigned id) const {
  switch (id) {
  case CMD_DOWNLOAD_FILE:
  case CMD_DOWNLOAD_ICON:
  case CMD_DELETE_FILE:
  case CMD_RENAME:
  case CMD_PROPERTIES:
    return SelectedRow() >= 0;
  case CMD_RESTORE_SAVE:
    return m_pane->SelectedDeleted() >= 0;
  case CMD_FORMAT_CARD:
    return !m_session.NoCard() && m_session.LinkReady();
  case CMD_DOWNLOAD_CARD:
  case CMD_UPLOAD_FILE:
  case CMD_UPLOAD_CARD:
    return !m_session.NoCard();
  case CMD_COPY_OTHER_SLOT: {
    const int row = SelectedRow();
    return row >= 0 && PlanCopy(Records()[static_cast<size_t>(row)], m_other).verdict == CopyVerdict::Ok;
  }
  case CMD_KERNEL_ROM:
  case CMD_SERIAL_ID:
  case CMD_SET_TIME:
  case CMD_BROWSE_PK:
    return m_session.PocketStationPresent();
  case CMD_UNDO:
    return m_can_undo;
  case CMD_REDO:
    return m_can_redo;
  default:
    return true;
  }
}

void CardWindow::UpdateMenuStates() {
  ShowRecentFiles();
  for (unsigned id :
       {CMD_DOWNLOAD_FILE, CMD_DOWNLOAD_ICON, CMD_DELETE_FILE, CMD_DOWNLOAD_CARD, CMD_UPLOAD_FILE,
        CMD_UPLOAD_CARD, CMD_COPY_OTHER_SLOT, CMD_KERNEL_ROM, CMD_SERIAL_ID, CMD_SET_TIME, CMD_BROWSE_PK,
        CMD_RESTORE_SAVE, CMD_RENAME, CMD_FORMAT_CARD, CMD_PROPERTIES, CMD_UNDO, CMD_REDO})
    common::SetMenuItemState(m_menus, id, Enabled(id) ? 0 : common::MENU_GREYED);
}

void CardWindow::Command(unsigned id) {
  if (m_closed || !Enabled(id)) return;
  switch (id) {
  case CMD_CHANGE_SLOT:
    ChangeSlot();
    break;
  case CMD_REFRESH:
    StartListing();
    break;
  case CMD_DOWNLOAD_FILE:
    DownloadFile();
    break;
  case CMD_DOWNLOAD_CARD:
    DownloadCard();
    break;
  case CMD_DOWNLOAD_ICON:
    DownloadIcon();
    break;
  case CMD_UPLOAD_FILE:
    UploadFile();
    break;
  case CMD_UPLOAD_CARD:
    UploadCard();
    break;
  case CMD_COPY_OTHER_SLOT:
    CopyToOtherSlot();
    break;
  case CMD_DELETE_FILE:
    DeleteFile();
    break;
  case CMD_SHOW_ICON:
    ToggleShowIcon();
    break;
  case CMD_AUTO_CHECK:
    ToggleAutoCheck();
    break;
  case CMD_SETTING_PORT:
    // The next listing selects the card service again on the new port.
    if (comms::DialogBoxComms(m_session.Link(), 0)) m_session.MarkLinkFailure();
    UpdateTitle();
    break;
  case CMD_OPEN_CARD_FILE:
    OpenCardFileCommand();
    break;
  case CMD_NEW_CARD_FILE:
    NewCardFile();
    break;
  case CMD_CLOSE:
    close();
    break;
  case CMD_SIDE_BY_SIDE:
    ToggleSideBySide();
    break;
  case CMD_KERNEL_ROM:
    DownloadKernelRom();
    break;
  case CMD_SET_TIME:
    SetPocketTime();
    break;
  case CMD_SERIAL_ID:
    RewriteSerialId();
    break;
  case CMD_BROWSE_PK:
    BrowsePk();
    break;
  case CMD_SHOW_DELETED:
    ToggleShowDeleted();
    break;
  case CMD_ICON_1X:
  case CMD_ICON_2X:
  case CMD_ICON_3X:
    SetIconScale(id);
    break;
  case CMD_RESTORE_SAVE:
    RestoreSave();
    break;
  case CMD_RENAME:
    RenameSave();
    break;
  case CMD_FORMAT_CARD:
    FormatCard();
    break;
  case CMD_PROPERTIES:
    ShowProperties();
    break;
  case CMD_UNDO:
  case CMD_REDO:
    StepHistory(id == CMD_UNDO, false);
    break;
  default:
    if (id >= CMD_RECENT_FIRST && id < CMD_RECENT_FIRST + MAX_RECENT_CARD_FILES)
      OpenRecent(id - CMD_RECENT_FIRST);
    else if (id >= CMD_SAVE_FORMAT_FIRST && id <= CMD_SAVE_FORMAT_LAST)
      SetSaveFormat(id);
    break;
  }
}

void CardWindow::ShowSlot() { m_pane->ShowSlot(m_slot); }

void CardWindow::ShowMessage(StatusMessage message) {
  if (message == StatusMessage::Keep) return;
  m_status->SetText(1, Text(StatusText(message)));
  if (message != StatusMessage::NoCard)
    m_status->SetText(PROGRESS_PART, QString(), platform::STATUS_NO_BORDERS);
  m_status->update();
}

void CardWindow::ShowReport(const Report& report) {
  // A change, even a failed one, is in the card's history now.
  UpdateHistoryState();
  ShowMessage(report.message);
  // A failure ends a drop's uploads: the rest wait for no listing.
  if (report.message == StatusMessage::CommunicationError || !report.box.empty()) m_drops.clear();
  if (!report.box.empty())
    m_ui.MessageBox(this, std::string(messages::CAPTION), report.box, platform::Buttons::Ok);
  if (report.refresh || m_slot_listing_due) {
    m_slot_listing_due = false;
    // An upload that failed after its old file was deleted lists the card
    // again; its "Communication Error" stays in sight through that listing.
    m_failure_kept = report.message == StatusMessage::CommunicationError;
    Command(CMD_REFRESH);
  }
}

void CardWindow::StartWorker(comms::CommandClaim claim, std::function<void(comms::LinkClaim)> work) {
  auto in_line = std::make_shared<comms::CommandClaim>(std::move(claim));
  SpawnWorker([this, in_line, work = std::move(work)]() mutable {
    auto held = in_line->Take(std::chrono::milliseconds(m_timing.claim_wait_ms));
    if (m_closed) return; // closing: nothing more is started
    if (!held) {
      Report report;
      report.box = messages::LINK_STAYED_BUSY;
      platform::PostToUi(this, [this, report] { ShowReport(report); });
      return;
    }
    work(std::move(*held));
  });
}

void CardWindow::RunWorker(comms::CommandClaim claim, bool progress, std::function<Report()> work) {
  // The bar is drawn in the pane of the slot the command was given for.
  common::ProgressDisplay* bar = m_progress;
  StartWorker(std::move(claim), [this, progress, bar, work = std::move(work)](comms::LinkClaim held) {
    if (progress) {
      m_session.Link().progress_total = 0;
      m_session.Link().progress_done = 0;
      bar->Start();
    }
    Report report = work();
    if (progress) bar->Stop();
    held.Release();
    platform::PostToUi(this, [this, report] { ShowReport(report); });
  });
}

bool CardWindow::StartListing() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return false;
  if (!m_failure_kept) m_status->SetText(1, QString());
  // A click that made the other pane's slot the managed one keeps both
  // lists in sight (and the row clicked) until the new listing arrives.
  if (!std::exchange(m_keep_lists, false)) {
    m_pane->Clear();
    if (m_side_by_side) m_panes[1 - m_slot]->Clear();
  }
  m_other = {};
  const bool with_icons = (common::MenuItemState(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  const bool with_deleted = ShowingDeleted();
  StartWorker(std::move(*claim), [this, slot = m_slot, with_icons, with_deleted,
                                  beside = m_side_by_side](comms::LinkClaim held) {
    const auto other_slot = static_cast<uint8_t>(1 - slot);
    // Side by side, the other slot is listed first, so that the session's
    // flags end up describing the slot managed.
    std::optional<BesideListing> other_listing;
    if (beside) {
      other_listing.emplace();
      other_listing->listing = m_session.List(other_slot, with_icons);
      if (with_deleted && other_listing->listing.status && m_session.CardListed())
        if (auto found = m_session.ListDeleted(other_slot)) other_listing->deleted = std::move(*found);
    }
    Listing listing = m_session.List(slot, with_icons);
    DeletedListing deleted;
    if (with_deleted && listing.status && m_session.CardListed()) {
      // The deleted saves are extra: a card whose frames cannot be read
      // still lists its live saves.
      if (auto found = m_session.ListDeleted(slot)) deleted = std::move(*found);
    }
    // The other slot only matters for copies, and after a link failure
    // nothing is tried on the link until the next listing.
    SlotSurvey other;
    if (listing.status) other = m_session.Survey(other_slot);
    held.Release();
    platform::PostToUi(this, [this, listing = std::move(listing), other = std::move(other),
                              deleted = std::move(deleted),
                              other_listing = std::move(other_listing)]() mutable {
      ApplyListing(std::move(listing), std::move(other), std::move(deleted), std::move(other_listing));
    });
  });
  return true;
}

void CardWindow::ApplyListing(Listing listing, SlotSurvey other, DeletedListing deleted,
                              std::optional<BesideListing> beside) {
  if (m_slot_listing_due) {
    // A listing of the slot that was chosen before: list the new one instead.
    m_slot_listing_due = false;
    Command(CMD_REFRESH);
    return;
  }
  m_other = std::move(other);
  const bool show_icons = (common::MenuItemState(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  // A save selected before stays selected when it is still listed there.
  auto show = [show_icons](SlotPane& pane, Listing& shown, DeletedListing& shown_deleted) {
    const int index = pane.SelectedRow();
    const std::string name = index >= 0 ? pane.Records()[static_cast<size_t>(index)].Name() : std::string();
    pane.ShowListing(std::move(shown.records), shown.icons, shown.used_blocks, show_icons,
                     std::move(shown_deleted));
    if (index >= 0 && static_cast<size_t>(index) < pane.Records().size() &&
        pane.Records()[static_cast<size_t>(index)].Name() == name)
      pane.List()->setCurrentItem(pane.List()->topLevelItem(pane.RowOfRecord(index)));
  };
  show(*m_pane, listing, deleted);
  SlotPane& other_pane = *m_panes[1 - m_slot];
  if (beside && m_side_by_side) {
    show(other_pane, beside->listing, beside->deleted);
    other_pane.Status()->SetText(1, Text(StatusText(beside->listing.message)));
  }
  // The list shows with each icon's first frame; the other frames of the
  // animated ones are read next, while the link is free.
  m_more_frames.clear();
  if (show_icons) {
    QueueMoreFrames(m_slot, listing.icons);
    if (beside && m_side_by_side) QueueMoreFrames(static_cast<uint8_t>(1 - m_slot), beside->listing.icons);
  }
  // A link failure while surveying the other slot is a link failure too.
  if (!m_other.status && listing.message == StatusMessage::Clear)
    listing.message = StatusMessage::CommunicationError;
  const bool kept = std::exchange(m_failure_kept, false);
  ShowMessage(kept && listing.message == StatusMessage::Clear ? StatusMessage::Keep : listing.message);
  // Saves dropped on a list go on one after another.
  if (!m_drops.empty()) platform::PostToUi(this, [this] { ContinueDrops(); });
  UpdateHistoryState();
  StartMoreFrames();
}

void CardWindow::ChangeSlot() {
  if (m_side_by_side) {
    ManageSlot(static_cast<uint8_t>(1 - m_slot));
    return;
  }
  m_pane->hide();
  UseSlot(static_cast<uint8_t>(1 - m_slot));
  m_pane->show();
  UpdateTitle();
  // The list no longer shows the card its file numbers would be sent to:
  // it is emptied now, and the new slot is listed as soon as the link is
  // free (at once when it is).
  m_pane->Clear();
  m_other = {};
  UpdateHistoryState();
  if (!StartListing()) m_slot_listing_due = true;
}

void CardWindow::ToggleShowIcon() {
  const bool checked = (common::ToggleMenuItemCheck(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  if (checked) {
    StartListing();
  } else {
    m_pane->ShowIcons(false);
  }
}

void CardWindow::ToggleAutoCheck() {
  const bool checked = (common::ToggleMenuItemCheck(m_menus, CMD_AUTO_CHECK) & common::MENU_CHECKED) != 0;
  if (checked)
    m_timers.Set(POLL_TIMER_ID, m_timing.poll_ms, [this] { PollTick(); });
  else
    m_timers.Kill(POLL_TIMER_ID);
}

void CardWindow::PollTick() {
  ++m_poll_ticks;
  if (!m_session.LinkReady()) return;
  // A poll: it stands aside while a command waits for the link.
  auto claim = comms::LinkClaim::TryPoll(m_session.Link());
  if (!claim) return;
  auto changed = m_session.PollCardChange(m_slot);
  // Side by side, a change of either card lists both again.
  if (m_side_by_side && changed && !*changed)
    changed = m_session.PollCardChange(static_cast<uint8_t>(1 - m_slot));
  claim->Release();
  if (!changed) {
    ShowMessage(StatusMessage::CommunicationError);
    return;
  }
  if (*changed) Command(CMD_REFRESH);
}

std::optional<std::string> CardWindow::AskFile(std::string_view title, std::string_view extension, bool save,
                                               const std::string& proposed,
                                               const std::vector<ChooserFilter>& filters) {
  std::string path = proposed;
  const uint32_t flags =
      save ? common::CHOOSE_ASK_OVERWRITE : common::CHOOSE_MUST_EXIST | common::CHOOSE_READ_ONLY;
  std::vector<common::FilterPair> pairs;
  for (const ChooserFilter& filter : filters) pairs.push_back({filter.text, filter.pattern});
  if (!common::ChooseFileName(m_ui, this, title, "", pairs, path, extension, flags, save))
    return std::nullopt;
  return path;
}

void CardWindow::DownloadFile() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  // The save's own name in the default format is proposed.
  const DirectoryRecord& record = Records()[static_cast<size_t>(row)];
  const auto path = AskFile(messages::SAVE_DATA_TITLE, "", true,
                            SaveFileName(record, m_settings.save_extension), SaveFileFilters());
  if (!path) return;
  const ListedSave chosen{static_cast<uint8_t>(row), record};
  RunWorker(std::move(*claim), true, [this, slot = m_slot, chosen, path = *path] {
    return ReportOf(m_session.DownloadFile(slot, chosen, path));
  });
}

void CardWindow::DownloadCard() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const auto path =
      AskFile(messages::SAVE_CARD_TITLE, messages::SAVE_CARD_EXTENSION, true, {}, CardFileFilters());
  if (!path) return;
  RunWorker(std::move(*claim), true,
            [this, slot = m_slot, path = *path] { return ReportOf(m_session.DownloadCard(slot, path)); });
}

void CardWindow::DownloadIcon() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const auto path = AskFile(messages::ICON_TITLE, "", true);
  if (!path) return;
  const ListedSave chosen{static_cast<uint8_t>(row), Records()[static_cast<size_t>(row)]};
  RunWorker(std::move(*claim), false, [this, slot = m_slot, chosen, path = *path] {
    return ReportOf(m_session.ExportIcon(slot, chosen, path));
  });
}

void CardWindow::UploadFile() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  if (UsedBlocks() >= base::CARD_DATA_BLOCKS) {
    m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::NOT_ENOUGH_SPACE),
                    platform::Buttons::Ok);
    return;
  }
  UploadFromChooser(std::move(*claim), {});
}

void CardWindow::UploadFromChooser(comms::CommandClaim claim, std::string proposed) {
  for (;;) {
    const auto path = AskFile(messages::UPLOAD_FILE_TITLE, "", false, proposed, SaveFileFilters());
    if (!path) return;
    proposed = *path;
    if (UploadBytes(claim, *path, ReadChosenFile(*path, MAX_SAVE_CONTAINER_SIZE)) != UploadStep::Retry)
      return;
  }
}

CardWindow::UploadStep CardWindow::UploadBytes(comms::CommandClaim& claim, const std::string& path,
                                               base::Result<std::vector<uint8_t>> bytes) {
  auto box = [this](std::string_view text, platform::Buttons buttons) {
    return m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(text), buttons);
  };
  if (!bytes && bytes.Failure().Code() != base::ErrorCode::TooLarge) {
    box(bytes.Failure().Message(), platform::Buttons::Ok);
    return UploadStep::Dropped;
  }
  // A file too long to be a save fails the size test like any other.
  UploadPlan plan;
  if (bytes)
    plan = PlanUpload(*bytes, Records(), UsedBlocks(), path);
  else
    plan.verdict = UploadVerdict::NotMcData;
  if (plan.verdict == UploadVerdict::NotEnoughSpace) {
    box(messages::NOT_ENOUGH_SPACE, platform::Buttons::Ok);
    return UploadStep::Dropped;
  }
  if (plan.verdict == UploadVerdict::NotMcData) {
    if (box(messages::NOT_MC_DATA, platform::Buttons::RetryCancel) == platform::Answer::Retry)
      return UploadStep::Retry;
    return UploadStep::Dropped;
  }
  if (plan.replaces && box(messages::ALREADY_EXISTS, platform::Buttons::OkCancel) != platform::Answer::Ok)
    return UploadStep::Dropped;
  auto save = std::make_shared<cardfile::SaveFile>(std::move(*plan.save));
  RunWorker(std::move(claim), true,
            [this, slot = m_slot, save, replaces = ListedAt(Records(), plan.replaces)] {
              bool deleted = false;
              const base::Status status = m_session.UploadFile(slot, *save, replaces, &deleted);
              Report report = ReportOf(status, true);
              // Once the old file is gone the list no longer matches the card: list
              // again even when the write failed. A card that changed since the
              // listing is shown as it is now.
              if (deleted || ChangedSinceListed(status)) report.refresh = true;
              return report;
            });
  return UploadStep::Started;
}

void CardWindow::UploadCard() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  std::string proposed;
  for (;;) {
    const auto path = AskFile(messages::UPLOAD_CARD_TITLE, "", false, proposed, CardFileFilters());
    if (!path) return;
    proposed = *path;
    auto bytes = ReadChosenFile(*path, MAX_CARD_CONTAINER_SIZE);
    if (!bytes && bytes.Failure().Code() != base::ErrorCode::TooLarge) {
      m_ui.MessageBox(this, std::string(messages::CAPTION), bytes.Failure().Message(), platform::Buttons::Ok);
      return;
    }
    // Only a whole card goes over the card: anything else (a file too long
    // for any card container included) would overwrite it with what is not
    // a card.
    auto card = bytes ? CardOfFile(*bytes, *path) : base::Result<std::vector<uint8_t>>(bytes.Failure());
    if (!card) {
      if (m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::NOT_MC_DATA),
                          platform::Buttons::RetryCancel) == platform::Answer::Retry)
        continue;
      return;
    }
    auto image = std::make_shared<std::vector<uint8_t>>(std::move(*card));
    RunWorker(std::move(*claim), true,
              [this, slot = m_slot, image] { return ReportOf(m_session.UploadCard(slot, *image), true); });
    return;
  }
}

void CardWindow::CopyToOtherSlot() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const DirectoryRecord record = Records()[static_cast<size_t>(row)];
  const CopyPlan plan = PlanCopy(record, m_other);
  if (plan.verdict != CopyVerdict::Ok) return; // the item is greyed then
  if (plan.replaces &&
      m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::ALREADY_EXISTS),
                      platform::Buttons::OkCancel) != platform::Answer::Ok)
    return;
  RunWorker(std::move(*claim), true, [this, slot = m_slot, row, record, replaces = plan.replaces] {
    bool deleted = false;
    const base::Status status = m_session.CopyFile(slot, ListedSave{static_cast<uint8_t>(row), record},
                                                   static_cast<uint8_t>(1 - slot), replaces, &deleted);
    // A new listing surveys the other slot again: after a copy, and after
    // a failure that already deleted the save being replaced.
    Report report = ReportOf(status, true);
    // A target that changed since the survey is shown as it is now.
    if (deleted || ChangedSinceListed(status)) report.refresh = true;
    return report;
  });
}

void CardWindow::DeleteFile() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const ListedSave chosen{static_cast<uint8_t>(row), Records()[static_cast<size_t>(row)]};
  const std::string question = std::string(messages::DELETE_QUESTION) + "\r\n\r\n" +
                               platform::ShiftJisToUtf8(chosen.record.Name()) + "\r\n" +
                               platform::ShiftJisToUtf8(chosen.record.Title());
  if (m_ui.MessageBox(this, std::string(messages::CAPTION), question, platform::Buttons::OkCancel) !=
      platform::Answer::Ok)
    return;
  // The card may have changed since it was listed (by another program):
  // the delete goes out only if the number still names the save asked about.
  RunWorker(std::move(*claim), false, [this, slot = m_slot, chosen] {
    const base::Status status = m_session.DeleteFile(slot, chosen);
    Report report;
    if (status) {
      report.refresh = true;
    } else if (ChangedSinceListed(status)) {
      report.box = status.Failure().Message();
      report.refresh = true;
    } else {
      report.message = StatusMessage::CommunicationError;
    }
    return report;
  });
}

} // namespace cardvault
