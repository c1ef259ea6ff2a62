// The main window's PocketStation commands: kernel ROM dump, set clock,
// serial rewrite and the screen viewer. The link sequences are in
// cardvault/core/pocket_commands.h.

#include <QLineEdit>

#include "cardvault/app/card_window.h"
#include "cardvault/app/pocket_viewer.h"
#include "cardvault/app/serial_dialog.h"
#include "cardvault/core/messages.h"
#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"
#include "platform/application.h"
#include "platform/interactions.h"

namespace cardvault {

void CardWindow::DownloadKernelRom() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  const auto path = AskFile(messages::KERNEL_ROM_TITLE, "", true);
  if (!path) return;
  RunWorker(std::move(*claim), true, [this, slot = m_slot, path = *path] {
    // The bar follows the dump as a whole, not each 265-byte exchange.
    m_own_done = 0;
    m_own_total = KERNEL_ROM_BYTES;
    const base::Status status = DumpKernelRom(m_session, slot, path, &m_own_done);
    m_own_total = 0;
    return ReportOf(status);
  });
}

void CardWindow::SetPocketTime() {
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  if (m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::SET_CLOCK_QUESTION),
                      platform::Buttons::OkCancel) != platform::Answer::Ok)
    return;
  const LocalTime now = m_time_source();
  // Unlike a silent exchange, the user learns whether the clock was set.
  RunWorker(std::move(*claim), false,
            [this, slot = m_slot, now] { return ReportOf(SetPocketClock(m_session, slot, now)); });
}

void CardWindow::RewriteSerialId() {
  auto asked = comms::CommandClaim::Ask(m_session.Link());
  if (!asked) return;
  StartWorker(std::move(*asked), [this, slot = m_slot](comms::LinkClaim taken) {
    // The link stays claimed while the dialog is open; the claim goes with
    // the last of the dialog's handlers (or with a task that never runs).
    auto claim = std::make_shared<comms::LinkClaim>(std::move(taken));
    const auto serial = QuerySerialNumber(m_session, slot);
    std::optional<uint32_t> number;
    if (serial) number = *serial;
    platform::PostToUi(this, [this, claim, slot, number] { OpenSerialDialog(claim, slot, number); });
  });
}

void CardWindow::OpenSerialDialog(std::shared_ptr<comms::LinkClaim> claim, uint8_t slot,
                                  std::optional<uint32_t> serial) {
  if (m_closed) return;
  // A failed query leaves the field empty: no stale number to send back.
  if (!serial) ShowMessage(StatusMessage::CommunicationError);
  auto* dialog = new SerialDialog(
      [this, claim, slot](const std::string& text) {
        const auto number = ParseSerialNumber(text);
        if (!number) {
          m_ui.MessageBox(m_serial_dialog, std::string(messages::CAPTION), number.Failure().Message(),
                          platform::Buttons::Ok);
          return false;
        }
        RunWorker(comms::CommandClaim(std::move(*claim)), false,
                  [this, slot, n = *number] { return ReportOf(RewriteSerialNumber(m_session, slot, n)); });
        return true;
      },
      [claim] { claim->Release(); });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->Edit()->setText(serial ? QString::number(*serial) : QString());
  m_serial_dialog = dialog;
  dialog->show();
}

void CardWindow::BrowsePk() {
  if (m_viewer) {
    m_viewer->raise();
    m_viewer->activateWindow();
    return;
  }
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  StartWorker(std::move(*claim), [this, slot = m_slot](comms::LinkClaim held) {
    const auto picture = ReadDisplay(m_session.Link(), slot);
    // The list is no longer taken for the card; the link itself may be fine.
    if (!picture) m_session.MarkCardUnlisted();
    held.Release();
    if (picture)
      platform::PostToUi(this, [this, slot, p = *picture] { OpenViewer(slot, p); });
    else
      platform::PostToUi(this, [this] { ShowMessage(StatusMessage::CommunicationError); });
  });
}

void CardWindow::OpenViewer(uint8_t slot, const DisplayPicture& first) {
  if (m_closed || m_viewer) return;
  auto* viewer = new PocketViewer(m_session, slot, first);
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  m_viewer = viewer;
  viewer->show();
}

void CardWindow::ClosePocketWindows() {
  // Deleting them stops the viewer's polls and gives back the link the
  // serial dialog holds.
  if (m_serial_dialog) delete m_serial_dialog.data();
  if (m_viewer) delete m_viewer.data();
}

} // namespace cardvault
