// cardvault's File menu and card files, the Option menu's own items, and
// the side-by-side view of both slots.

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/card_files.h"
#include "cardvault/core/messages.h"
#include "common/menu_items.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"

namespace cardvault {
namespace {

// Option > Save Format, in identifier order.
struct SaveFormatItem {
  const char* text;
  const char* extension;
};
constexpr SaveFormatItem SAVE_FORMAT_ITEMS[] = {
    {".mcs (directory frame)", ".mcs"},
    {".psv (PS3)", ".psv"},
    {".srm (blocks alone)", ".srm"},
    {"Save File (54-byte header)", ""},
};
static_assert(std::size(SAVE_FORMAT_ITEMS) == CMD_SAVE_FORMAT_LAST - CMD_SAVE_FORMAT_FIRST + 1);

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

} // namespace

void CardWindow::AddFileMenu() {
  m_file_menu = platform::AddSubmenu(m_menus, "File");
  platform::AddMenuCommand(m_file_menu, "Open Card File...", CMD_OPEN_CARD_FILE);
  platform::AddMenuCommand(m_file_menu, "New Card File...", CMD_NEW_CARD_FILE);
  m_file_menu->addSeparator();
  for (unsigned i = 0; i < MAX_RECENT_CARD_FILES; ++i)
    platform::AddMenuCommand(m_file_menu, QString(), CMD_RECENT_FIRST + i)->setVisible(false);
  m_file_menu->addSeparator();
  platform::AddMenuCommand(m_file_menu, "Close", CMD_CLOSE);
  ShowRecentFiles();
}

void CardWindow::AddOptionItems(QMenu* option) {
  platform::AddMenuCommand(option, "Side by Side", CMD_SIDE_BY_SIDE);
  QMenu* formats = platform::AddSubmenu(option, "Save Format");
  for (unsigned i = 0; i < std::size(SAVE_FORMAT_ITEMS); ++i) {
    platform::AddMenuCommand(formats, SAVE_FORMAT_ITEMS[i].text, CMD_SAVE_FORMAT_FIRST + i);
    const bool chosen = m_settings.save_extension == SAVE_FORMAT_ITEMS[i].extension;
    common::SetMenuItemState(m_menus, CMD_SAVE_FORMAT_FIRST + i, chosen ? common::MENU_CHECKED : 0);
  }
}

void CardWindow::ShowRecentFiles() {
  if (DropMissingCardFiles(m_settings)) SaveSettings();
  for (unsigned i = 0; i < MAX_RECENT_CARD_FILES; ++i) {
    QAction* item = platform::FindMenuCommand(m_menus, CMD_RECENT_FIRST + i);
    if (item == nullptr) continue;
    const bool shown = i < m_settings.recent.size();
    item->setVisible(shown);
    if (shown) {
      QString path = QFile::decodeName(m_settings.recent[i].c_str());
      item->setText(QString("&%1 %2").arg(i + 1).arg(path.replace('&', "&&")));
    }
  }
}

void CardWindow::SaveSettings() {
  // Settings that cannot be saved only cost the next run its recent files.
  (void)SaveVaultSettings(m_settings);
}

void CardWindow::UpdateTitle() {
  const comms::PortSettings settings = comms::CurrentPortSettings(m_session.Link());
  const std::string port = comms::DescribePort(settings);
  std::string label = SlotLabel(settings, m_slot, port);
  if (m_side_by_side) {
    const std::string first = SlotLabel(settings, 0, port);
    const std::string second = SlotLabel(settings, 1, port);
    label = first == second ? first : first + " | " + second;
  }
  // Paths and socket names are file name bytes.
  setWindowTitle(QString::fromUtf8(messages::WINDOW_TITLE.data(), qsizetype(messages::WINDOW_TITLE.size())) +
                 " - " + QFile::decodeName(label.c_str()));
}

bool CardWindow::OpenCardFile(uint8_t slot, const std::string& path) {
  slot &= 1;
  comms::LinkRecord& link = m_session.Link();
  // Other card files take effect at the next command on the link: never
  // in the middle of an operation (the command is not carried out then, as
  // any other), and after a poll under way.
  auto asked = comms::CommandClaim::Ask(link);
  if (!asked) return false;
  auto held = asked->Take(std::chrono::milliseconds(m_timing.claim_wait_ms));
  if (!held) {
    m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::LINK_STAYED_BUSY),
                    platform::Buttons::Ok);
    return false;
  }
  auto opened = WithCardFile(comms::CurrentPortSettings(link), slot, path);
  std::string refusal;
  if (!opened) {
    refusal = opened.Failure().Message();
  } else if (const std::string& other = opened->card_paths[1 - slot];
             !other.empty() && SameFile(other, opened->card_paths[slot])) {
    // Two slots writing one file would undo each other's changes.
    refusal = opened->card_paths[slot] + ": already the card file of slot " + std::to_string(2 - slot);
  }
  if (!refusal.empty()) {
    held->Release();
    m_ui.MessageBox(this, std::string(messages::CAPTION), refusal, platform::Buttons::Ok);
    return false;
  }
  comms::UsePortSettings(link, *opened);
  // The next listing selects the card service again, on the new cartridge.
  m_session.MarkLinkFailure();
  held->Release();
  NoteRecentCardFile(m_settings, opened->card_paths[slot]);
  SaveSettings();
  ShowRecentFiles();
  UpdateTitle();
  if (m_starting) return true;
  // Both slots' listings describe the cartridge that is gone.
  m_pane->Clear();
  m_other = {};
  if (!StartListing()) m_slot_listing_due = true;
  return true;
}

// A command given while an operation runs is not carried out: no chooser.
bool CardWindow::LinkFreeForCommand() { return comms::CommandClaim::Ask(m_session.Link()).has_value(); }

void CardWindow::OpenCardFileCommand() {
  if (!LinkFreeForCommand()) return;
  const auto path = AskFile(messages::OPEN_CARD_FILE_TITLE, "", false, {}, CardFileFilters());
  if (path) OpenCardFile(m_slot, *path);
}

void CardWindow::NewCardFile() {
  if (!LinkFreeForCommand()) return;
  const auto path =
      AskFile(messages::NEW_CARD_FILE_TITLE, messages::NEW_CARD_FILE_EXTENSION, true, {}, CardFileFilters());
  if (!path) return;
  // A file the chooser was told to replace would otherwise be read as
  // the card it holds.
  if (const base::Status written = WriteBlankCardFile(*path); !written) {
    m_ui.MessageBox(this, std::string(messages::CAPTION), written.Failure().Message(), platform::Buttons::Ok);
    return;
  }
  OpenCardFile(m_slot, *path);
}

void CardWindow::OpenRecent(size_t index) {
  if (index >= m_settings.recent.size()) return;
  const std::string path = m_settings.recent[index];
  OpenCardFile(m_slot, path);
}

void CardWindow::SetSaveFormat(unsigned id) {
  const unsigned index = id - CMD_SAVE_FORMAT_FIRST;
  m_settings.save_extension = SAVE_FORMAT_ITEMS[index].extension;
  for (unsigned i = 0; i < std::size(SAVE_FORMAT_ITEMS); ++i)
    common::SetMenuItemState(m_menus, CMD_SAVE_FORMAT_FIRST + i, i == index ? common::MENU_CHECKED : 0);
  SaveSettings();
}

void CardWindow::UseSlot(uint8_t slot) {
  m_slot = slot & 1;
  m_pane = m_panes[m_slot];
  m_status = m_pane->Status();
  m_progress = m_progresses[m_slot].get();
}

void CardWindow::ToggleSideBySide() {
  m_side_by_side =
      (common::ToggleMenuItemCheck(m_menus, CMD_SIDE_BY_SIDE) & common::MENU_CHECKED) == common::MENU_CHECKED;
  SlotPane* other = m_panes[1 - m_slot];
  other->Clear();
  other->Status()->SetText(1, QString());
  // The window grows by a pane, and gives its room back.
  const int other_width = other->isVisible() ? other->width() : 0;
  other->setVisible(m_side_by_side);
  if (m_side_by_side) {
    m_client->layout()->activate();
    const QSize wanted = sizeHint();
    resize(std::max(width(), wanted.width()), std::max(height(), wanted.height()));
  } else {
    m_client->layout()->activate();
    resize(std::max(minimumSizeHint().width(), width() - other_width - PANE_GAP), height());
  }
  UpdateTitle();
  // Both are listed now (or the managed one alone again).
  m_keep_lists = !m_side_by_side;
  if (!StartListing()) m_slot_listing_due = true;
}

void CardWindow::ManageSlot(uint8_t slot) {
  if (slot == m_slot) return;
  UseSlot(slot);
  UpdateTitle();
  m_other = {};
  m_keep_lists = true;
  if (!StartListing()) m_slot_listing_due = true;
}

} // namespace cardvault
