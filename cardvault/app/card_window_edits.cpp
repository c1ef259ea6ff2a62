// The card window's deleted saves, rename, format, properties and icon
// sizes: each asks or shows here, and changes the card through the
// session's one function for it.

#include <QLineEdit>
#include <QMenuBar>

#include "cardvault/app/card_window.h"
#include "cardvault/app/properties_dialog.h"
#include "cardvault/app/rename_dialog.h"
#include "cardvault/core/messages.h"
#include "cardvault/core/save_rename.h"
#include "common/menu_items.h"
#include "platform/application.h"
#include "platform/interactions.h"
#include "platform/shift_jis.h"

namespace cardvault {

// The menu's check mark is the state itself; no field mirrors it, so whatever changes the mark
// changes the answer here.
bool CardWindow::ShowingDeleted() const {
  return (common::MenuItemState(m_menus, CMD_SHOW_DELETED) & common::MENU_CHECKED) != 0;
}

// The mark is flipped before the listing is started. When StartListing cannot start one, the
// listing is noted as due rather than lost.
void CardWindow::ToggleShowDeleted() {
  common::ToggleMenuItemCheck(m_menus, CMD_SHOW_DELETED);
  if (!StartListing()) m_slot_listing_due = true;
}

void CardWindow::SetIconScale(unsigned id) {
  for (unsigned item : {CMD_ICON_1X, CMD_ICON_2X, CMD_ICON_3X})
    common::SetMenuItemState(m_menus, item, item == id ? common::MENU_CHECKED : 0);
  // The scale comes from the identifier's distance to CMD_ICON_1X: that one gives 0 + 1 = 1. The
  // three identifiers must stay consecutive for the others to give 2 and 3.
  m_pane->SetIconScale(static_cast<int>(id - CMD_ICON_1X) + 1);
}

void CardWindow::RestoreSave() {
  const int index = m_pane->SelectedDeleted();
  if (index < 0) return;
  // A copy, since the worker's function keeps it while the pane's list may be cleared or filled
  // again.
  const DeletedSave chosen = m_pane->Deleted().saves[static_cast<size_t>(index)];
  if (!chosen.Restorable()) {
    m_ui.MessageBox(this, std::string(messages::CAPTION),
                    platform::ShiftJisToUtf8(chosen.name) + std::string(messages::CANNOT_RESTORE) +
                        ObstacleText(chosen),
                    platform::Buttons::Ok);
    return;
  }
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  // The slot is copied along with the save: ManageSlot can change m_slot, and the restore must
  // stay on the slot it was chosen from.
  RunWorker(std::move(*claim), false,
            [this, slot = m_slot, chosen] { return ReportOf(m_session.RestoreSave(slot, chosen), true); });
}

void CardWindow::RenameSave() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The row number and its record travel together, so the save chosen stays known by both after
  // the list shown has changed.
  const ListedSave chosen{static_cast<uint8_t>(row), Records()[static_cast<size_t>(row)]};
  if (m_rename_dialog) m_rename_dialog->close();
  auto* dialog = new RenameDialog(chosen.record.Name(), [this, chosen](const std::string& name) {
    // Checked here first, against the list shown: a bad name keeps the
    // dialog open. The session checks it again against the card.
    if (const base::Status checked = CheckSaveName(name, Records(), chosen.number); !checked) {
      m_ui.MessageBox(m_rename_dialog, std::string(messages::CAPTION), checked.Failure().Message(),
                      platform::Buttons::Ok);
      return false;
    }
    // The link is claimed only once a name has passed, so an open dialog doesn't hold it. When the
    // claim is refused, the answer is false, as for a bad name, but without a message.
    auto claim = comms::CommandClaim::Ask(m_session.Link());
    if (!claim) return false;
    RunWorker(std::move(*claim), false, [this, slot = m_slot, chosen, name] {
      return ReportOf(m_session.RenameSave(slot, chosen, name), true);
    });
    return true;
  });
  m_rename_dialog = dialog;
  dialog->show();
}

void CardWindow::FormatCard() {
  // Claimed before the question, so nobody confirms a format that is then not carried out. Any
  // answer but Ok returns and lets the claim go with it.
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  // Slots count from 0 inside and from 1 for the user: m_slot 0 reads "slot1".
  const std::string question =
      std::string(messages::FORMAT_QUESTION) + "\r\n\r\n" + "slot" + std::to_string(m_slot + 1);
  if (m_ui.MessageBox(this, std::string(messages::CAPTION), question, platform::Buttons::OkCancel) !=
      platform::Answer::Ok)
    return;
  RunWorker(std::move(*claim), true,
            [this, slot = m_slot] { return ReportOf(m_session.FormatCard(slot), true); });
}

void CardWindow::ShowProperties() {
  const int row = SelectedRow();
  if (row < 0) return;
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const ListedSave chosen{static_cast<uint8_t>(row), Records()[static_cast<size_t>(row)]};
  StartWorker(std::move(*claim), [this, slot = m_slot, chosen](comms::LinkClaim held) {
    auto details = m_session.ReadDetails(slot, chosen);
    // The link is released as soon as the card is read, on success and failure alike; showing the
    // result doesn't need it.
    held.Release();
    if (!details) {
      const Report report = ReportOf(details.Failure());
      platform::PostToUi(this, [this, report] { ShowReport(report); });
      return;
    }
    // Widgets belong to the UI thread, so the dialog is made there, from the record and details
    // the posted function owns.
    platform::PostToUi(this, [this, record = chosen.record, found = std::move(*details)] {
      // The window may have closed between the post and this call.
      if (m_closed) return;
      if (m_properties) m_properties->close();
      auto* dialog = new PropertiesDialog(record, found, this);
      m_properties = dialog;
      dialog->show();
    });
  });
}

} // namespace cardvault
