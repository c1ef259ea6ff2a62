#include "cardvault/app/card_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "base/file_io.h"
#include "cardvault/app/icon_image.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/messages.h"
#include "common/choose_file_name.h"
#include "common/menu_items.h"
#include "link/dialog/port_dialog.h"
#include "link/dialog/port_title.h"
#include "link/dialog/start_check.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "platform/shift_jis.h"

namespace cardvault {
namespace {

QString Text(std::string_view ascii) {
  return QString::fromUtf8(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

QString FromShiftJis(const std::string& bytes) {
  return QString::fromStdString(platform::ShiftJisToUtf8(bytes));
}

enum Column { COLUMN_NAME = 0, COLUMN_TITLE = 1, COLUMN_SIZE = 2 };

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
                       CardWindowTiming timing)
    : m_session(session), m_ui(ui), m_on_closed(std::move(on_closed)), m_timing(timing) {
  setObjectName(WINDOW_CLASS_NAME);

  // Menu 102.
  m_menus = new QMenuBar(this);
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
  command->addSeparator();
  platform::AddMenuCommand(command, "Show Icon", CMD_SHOW_ICON);
  platform::AddMenuCommand(command, "Auto Check", CMD_AUTO_CHECK);
  QMenu* option = platform::AddSubmenu(m_menus, "Option");
  platform::AddMenuCommand(option, "Setting Port", CMD_SETTING_PORT);
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { Command(id); });
  // The shortcuts work while their items are greyed too: Command() checks.
  for (QAction* action : {undo, redo}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  platform::OnMenuOpening(m_menus, [this] { UpdateMenuStates(); });
  setMenuBar(m_menus);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  m_list = new QTreeWidget(client);
  m_list->setObjectName(QString::number(LIST_ID));
  m_list->setGeometry(0, 0, LIST_WIDTH, LIST_HEIGHT);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(false);
  m_list->setUniformRowHeights(true);
  m_list->setIconSize(QSize(16, 16));
  m_list->setFont(platform::JapaneseFont(true, LIST_FONT_POINTS));
  m_list->setColumnCount(3);
  m_list->setHeaderLabels({"File Name", "Comments", "Size"});
  m_list->headerItem()->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
  m_list->header()->setStretchLastSection(false);
  m_list->setColumnWidth(COLUMN_NAME, COLUMN_NAME_WIDTH);
  m_list->setColumnWidth(COLUMN_TITLE, COLUMN_TITLE_WIDTH);
  m_list->setColumnWidth(COLUMN_SIZE, COLUMN_SIZE_WIDTH);
  platform::InstallInputHook(m_list,
                             [this](const platform::InputEvent& input) { return OnListInput(input); });

  // The status bar keeps the window's own font: its texts are ASCII, and
  // the list's fixed-pitch font would only make them wider.
  m_status = new platform::StatusBar(client);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  m_status->SetParts({std::begin(STATUS_PART_EDGES), std::end(STATUS_PART_EDGES)});
  const int status_height = m_status->sizeHint().height();
  m_status->setGeometry(0, CLIENT_HEIGHT_ABOVE_STATUS, CLIENT_WIDTH, status_height);
  client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT_ABOVE_STATUS + status_height);
  m_status->SetText(1, QString());
  m_status->SetText(PROGRESS_PART, QString(), platform::STATUS_NO_BORDERS);
  ShowSlot();
  comms::LinkRecord& link = m_session.Link();
  m_progress = std::make_unique<common::ProgressDisplay>(
      *m_status, PROGRESS_PART, m_timers, PROGRESS_X0, m_status->PartRect(0).height(),
      [this, &link] { return m_own_total ? m_own_total.load() : link.progress_total.load(); },
      [this, &link] { return m_own_total ? m_own_done.load() : link.progress_done.load(); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // A damaged settings file is told before the first listing, which then
  // goes to the port chosen; the title names the port.
  comms::CheckPortSettingsAtStart(link, m_ui, this, std::string(messages::CAPTION));
  setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), link));

  // Both check items start on; "Show Icon" lists the card.
  Command(CMD_AUTO_CHECK);
  Command(CMD_SHOW_ICON);
}

CardWindow::~CardWindow() {
  m_closed = true; // a command still waiting in line is not started
  ClosePocketWindows();
  m_timers.Kill(POLL_TIMER_ID);
  Cancel();
  JoinWorker();
  m_progress.reset();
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
  case platform::InputKind::KeyDown:
    if (input.virtual_key == 'C')
      Command(CMD_CHANGE_SLOT);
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

int CardWindow::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = m_list->indexOfTopLevelItem(selected.front());
  return row >= 0 && static_cast<size_t>(row) < m_records.size() ? row : -1;
}

bool CardWindow::Enabled(unsigned id) const {
  switch (id) {
  case CMD_DOWNLOAD_FILE:
  case CMD_DOWNLOAD_ICON:
  case CMD_DELETE_FILE:
    return SelectedRow() >= 0;
  case CMD_DOWNLOAD_CARD:
  case CMD_UPLOAD_FILE:
  case CMD_UPLOAD_CARD:
    return !m_session.NoCard();
  case CMD_COPY_OTHER_SLOT: {
    const int row = SelectedRow();
    return row >= 0 && PlanCopy(m_records[static_cast<size_t>(row)], m_other).verdict == CopyVerdict::Ok;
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
  for (unsigned id : {CMD_DOWNLOAD_FILE, CMD_DOWNLOAD_ICON, CMD_DELETE_FILE, CMD_DOWNLOAD_CARD,
                      CMD_UPLOAD_FILE, CMD_UPLOAD_CARD, CMD_COPY_OTHER_SLOT, CMD_KERNEL_ROM, CMD_SERIAL_ID,
                      CMD_SET_TIME, CMD_BROWSE_PK, CMD_UNDO, CMD_REDO})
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
    setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), m_session.Link()));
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
  case CMD_UNDO:
  case CMD_REDO:
    StepHistory(id == CMD_UNDO, false);
    break;
  default:
    break;
  }
}

void CardWindow::ShowSlot() { m_status->SetText(0, QString("   slot%1").arg(m_slot + 1)); }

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
  // A claim was to be had: the previous worker has released the link, so
  // it is at its end.
  JoinWorker();
  m_worker = std::thread([this, claim = std::move(claim), work = std::move(work)]() mutable {
    auto held = claim.Take(std::chrono::milliseconds(m_timing.claim_wait_ms));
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
  StartWorker(std::move(claim), [this, progress, work = std::move(work)](comms::LinkClaim held) {
    if (progress) {
      m_session.Link().progress_total = 0;
      m_session.Link().progress_done = 0;
      m_progress->Start();
    }
    Report report = work();
    if (progress) m_progress->Stop();
    held.Release();
    platform::PostToUi(this, [this, report] { ShowReport(report); });
  });
}

bool CardWindow::StartListing() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return false;
  if (!m_failure_kept) m_status->SetText(1, QString());
  m_list->clear();
  m_records.clear();
  m_icons.clear();
  m_used_blocks = 0;
  m_other = {};
  const bool with_icons = (common::MenuItemState(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  StartWorker(std::move(*claim), [this, slot = m_slot, with_icons](comms::LinkClaim held) {
    Listing listing = m_session.List(slot, with_icons);
    // The other slot only matters for copies, and after a link failure
    // nothing is tried on the link until the next listing.
    SlotSurvey other;
    if (listing.status) other = m_session.Survey(static_cast<uint8_t>(1 - slot));
    held.Release();
    platform::PostToUi(this, [this, listing = std::move(listing), other = std::move(other)]() mutable {
      ApplyListing(std::move(listing), std::move(other));
    });
  });
  return true;
}

void CardWindow::ApplyListing(Listing listing, SlotSurvey other) {
  if (m_slot_listing_due) {
    // A listing of the slot that was chosen before: list the new one instead.
    m_slot_listing_due = false;
    Command(CMD_REFRESH);
    return;
  }
  m_list->clear();
  m_records = std::move(listing.records);
  m_used_blocks = listing.used_blocks;
  m_other = std::move(other);
  m_icons.clear();
  for (const IconHeader& header : listing.icons) m_icons.emplace_back(QPixmap::fromImage(IconImage(header)));
  const bool show_icons = (common::MenuItemState(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const DirectoryRecord& record = m_records[i];
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(COLUMN_NAME, FromShiftJis(record.Name()));
    item->setText(COLUMN_TITLE, FromShiftJis(record.Title()));
    item->setText(COLUMN_SIZE, QString::number(record.BlockCount()));
    item->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
    if (show_icons && i < m_icons.size()) item->setIcon(COLUMN_NAME, m_icons[i]);
  }
  // A link failure while surveying the other slot is a link failure too.
  if (!m_other.status && listing.message == StatusMessage::Clear)
    listing.message = StatusMessage::CommunicationError;
  const bool kept = std::exchange(m_failure_kept, false);
  ShowMessage(kept && listing.message == StatusMessage::Clear ? StatusMessage::Keep : listing.message);
  UpdateHistoryState();
}

void CardWindow::ShowIcons(bool shown) {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    const size_t index = static_cast<size_t>(i);
    m_list->topLevelItem(i)->setIcon(COLUMN_NAME, shown && index < m_icons.size() ? m_icons[index] : QIcon());
  }
}

void CardWindow::ChangeSlot() {
  m_slot = static_cast<uint8_t>(1 - m_slot);
  ShowSlot();
  // The list no longer shows the card its file numbers would be sent to:
  // it is emptied now, and the new slot is listed as soon as the link is
  // free (at once when it is).
  m_list->clear();
  m_records.clear();
  m_icons.clear();
  m_used_blocks = 0;
  m_other = {};
  UpdateHistoryState();
  if (!StartListing()) m_slot_listing_due = true;
}

void CardWindow::ToggleShowIcon() {
  const bool checked = (common::ToggleMenuItemCheck(m_menus, CMD_SHOW_ICON) & common::MENU_CHECKED) != 0;
  if (checked) {
    StartListing();
  } else {
    ShowIcons(false);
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
  const auto changed = m_session.PollCardChange(m_slot);
  claim->Release();
  if (!changed) {
    ShowMessage(StatusMessage::CommunicationError);
    return;
  }
  if (*changed) Command(CMD_REFRESH);
}

std::optional<std::string> CardWindow::AskFile(std::string_view title, std::string_view extension, bool save,
                                               const std::string& proposed) {
  std::string path = proposed;
  const uint32_t flags =
      save ? common::CHOOSE_ASK_OVERWRITE : common::CHOOSE_MUST_EXIST | common::CHOOSE_READ_ONLY;
  if (!common::ChooseFileName(m_ui, this, title, "", nullptr, path, extension, flags, save))
    return std::nullopt;
  return path;
}

void CardWindow::DownloadFile() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const auto path = AskFile(messages::SAVE_DATA_TITLE, "", true);
  if (!path) return;
  const ListedSave chosen{static_cast<uint8_t>(row), m_records[static_cast<size_t>(row)]};
  RunWorker(std::move(*claim), true, [this, slot = m_slot, chosen, path = *path] {
    return ReportOf(m_session.DownloadFile(slot, chosen, path));
  });
}

void CardWindow::DownloadCard() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const auto path = AskFile(messages::SAVE_CARD_TITLE, messages::SAVE_CARD_EXTENSION, true);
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
  const ListedSave chosen{static_cast<uint8_t>(row), m_records[static_cast<size_t>(row)]};
  RunWorker(std::move(*claim), false, [this, slot = m_slot, chosen, path = *path] {
    return ReportOf(m_session.ExportIcon(slot, chosen, path));
  });
}

void CardWindow::UploadFile() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  auto box = [this](std::string_view text, platform::Buttons buttons) {
    return m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(text), buttons);
  };
  if (m_used_blocks >= base::CARD_DATA_BLOCKS) {
    box(messages::NOT_ENOUGH_SPACE, platform::Buttons::Ok);
    return;
  }
  std::string proposed;
  for (;;) {
    const auto path = AskFile(messages::UPLOAD_FILE_TITLE, "", false, proposed);
    if (!path) return;
    proposed = *path;
    auto bytes = ReadChosenFile(*path, MAX_SAVE_CONTAINER_SIZE);
    if (!bytes && bytes.Failure().Code() != base::ErrorCode::TooLarge) {
      box(bytes.Failure().Message(), platform::Buttons::Ok);
      return;
    }
    // A file too long to be a save fails the size test like any other.
    UploadPlan plan;
    if (bytes)
      plan = PlanUpload(*bytes, m_records, m_used_blocks, *path);
    else
      plan.verdict = UploadVerdict::NotMcData;
    if (plan.verdict == UploadVerdict::NotEnoughSpace) {
      box(messages::NOT_ENOUGH_SPACE, platform::Buttons::Ok);
      return;
    }
    if (plan.verdict == UploadVerdict::NotMcData) {
      if (box(messages::NOT_MC_DATA, platform::Buttons::RetryCancel) == platform::Answer::Retry) continue;
      return;
    }
    if (plan.replaces && box(messages::ALREADY_EXISTS, platform::Buttons::OkCancel) != platform::Answer::Ok)
      return;
    auto save = std::make_shared<cardfile::SaveFile>(std::move(*plan.save));
    RunWorker(std::move(*claim), true,
              [this, slot = m_slot, save, replaces = ListedAt(m_records, plan.replaces)] {
                bool deleted = false;
                const base::Status status = m_session.UploadFile(slot, *save, replaces, &deleted);
                Report report = ReportOf(status, true);
                // Once the old file is gone the list no longer matches the
                // card: list again even when the write failed. A card that
                // changed since the listing is shown as it is now.
                if (deleted || ChangedSinceListed(status)) report.refresh = true;
                return report;
              });
    return;
  }
}

void CardWindow::UploadCard() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  std::string proposed;
  for (;;) {
    const auto path = AskFile(messages::UPLOAD_CARD_TITLE, "", false, proposed);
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
  const DirectoryRecord record = m_records[static_cast<size_t>(row)];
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
  const ListedSave chosen{static_cast<uint8_t>(row), m_records[static_cast<size_t>(row)]};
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
