// Edit > Undo and Redo: the card's history, put back through the link.

#include <QMenuBar>

#include "cardvault/app/card_window.h"
#include "cardvault/core/messages.h"
#include "common/menu_items.h"
#include "platform/application.h"
#include "platform/interactions.h"

namespace cardvault {

void CardWindow::UpdateHistoryState() {
  const auto log =
      m_session.History() ? m_session.LoadHistory(m_slot) : base::Result<HistoryLog>(HistoryLog{});
  m_can_undo = log && log->position > 0;
  m_can_redo = log && log->position < log->entries.size();
  for (unsigned id : {CMD_UNDO, CMD_REDO})
    common::SetMenuItemState(m_menus, id, Enabled(id) ? 0 : common::MENU_GREYED);
}

void CardWindow::StepHistory(bool undo, bool force) {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  // Entries of the history that could not be read are skipped: said once
  // before the first undo or redo that passes over them.
  if (const auto log = m_session.LoadHistory(m_slot); log && !log->problems.empty() && !force) {
    std::string text;
    for (const std::string& problem : log->problems) text += (text.empty() ? "" : "\r\n") + problem;
    if (text != m_told_history_problems) {
      m_told_history_problems = text;
      m_ui.MessageBox(this, std::string(messages::CAPTION), text, platform::Buttons::Ok);
    }
  }
  // A whole card goes over the link, as Upload Card sends it: the progress
  // display shows it.
  StartWorker(std::move(*claim), [this, slot = m_slot, undo, force](comms::LinkClaim held) {
    m_session.Link().progress_total = 0;
    m_session.Link().progress_done = 0;
    m_progress->Start();
    const base::Status status = undo ? m_session.Undo(slot, force) : m_session.Redo(slot, force);
    m_progress->Stop();
    held.Release();
    platform::PostToUi(this, [this, status, undo, slot] { ShowHistoryStep(status, undo, slot); });
  });
}

void CardWindow::ShowHistoryStep(const base::Status& status, bool undo, uint8_t slot) {
  Report report = ReportOf(status, true);
  if (!status && status.Failure().Code() == base::ErrorCode::Changed) {
    // Another program changed the card since: written over only when the
    // user says so; otherwise the card is shown as it is.
    const std::string question = status.Failure().Message() + "\r\n\r\n" +
                                 std::string(undo ? messages::UNDO_OVER_CHANGE : messages::REDO_OVER_CHANGE);
    const bool yes = m_ui.MessageBox(this, std::string(messages::CAPTION), question,
                                     platform::Buttons::YesNo) == platform::Answer::Yes;
    if (yes && slot == m_slot) {
      StepHistory(undo, true);
      return;
    }
    report.box.clear();
  } else if (!status && IsLinkFailure(status.Failure())) {
    // A write that failed part way leaves the card unknown: list it again.
    report.refresh = true;
  }
  ShowReport(report);
}

} // namespace cardvault
