// The other frames of animated icons, read after the list shows.
//
// A listing reads each save's header and first icon frame, so that the
// list shows as soon as it did before icons animated. The rest of each
// animated icon is read afterwards, one card memory read per save
// (CardSession::ReadMoreIconFrames), on the window's worker inside a poll's
// claim of the link: it starts only while nothing holds the link, and a
// command given meanwhile stands in line (comms::CommandClaim) while the
// step ends at its next save, so the command waits for one short read at
// most. What is left is read once the link is free again. The step is
// dropped when the list no longer shows its listing (a new listing, a
// cleared list) or the card in its slot changed.

#include "cardvault/app/card_window.h"

#include <algorithm>

#include <QMenuBar>

#include "cardvault/core/icon.h"
#include "common/menu_items.h"
#include "platform/application.h"

namespace cardvault {

void CardWindow::SpawnWorker(std::function<void()> run) {
  // The worker before may still be ending (a step that gave way finishes
  // its last read): the new one waits for it, not the window's thread.
  std::thread previous = std::move(m_worker);
  m_worker = std::thread([previous = std::move(previous), run = std::move(run)]() mutable {
    if (previous.joinable()) previous.join();
    run();
  });
}

void CardWindow::QueueMoreFrames(uint8_t slot, const std::vector<IconHeader>& icons) {
  SlotPane& pane = *m_panes[slot & 1];
  const std::vector<DirectoryRecord>& records = pane.Records();
  if (icons.size() != records.size()) return;
  const bool animated = std::any_of(records.begin(), records.end(), [](const DirectoryRecord& record) {
    return IconFrameCount(record.IconFlag()) > 1;
  });
  if (!animated) return;
  m_more_frames.push_back(MoreFramesJob{slot, pane.Serial(), records, icons, 0});
}

void CardWindow::StartMoreFrames() {
  if (m_closed || m_frames_running) return;
  // A list shown since, or cleared, or a slot no longer in sight, no
  // longer wants the frames.
  std::erase_if(m_more_frames, [this](const MoreFramesJob& job) {
    return m_panes[job.slot & 1]->Serial() != job.serial || job.next >= job.records.size() ||
           (!m_side_by_side && job.slot != m_slot);
  });
  if (m_more_frames.empty() || !m_session.LinkReady()) {
    m_more_frames.clear();
    m_timers.Kill(MORE_FRAMES_TIMER_ID);
    return;
  }
  comms::LinkRecord& link = m_session.Link();
  // A poll: it starts only when nothing holds the link and no command waits.
  auto claim = comms::LinkClaim::TryPoll(link);
  if (!claim) {
    m_timers.Set(MORE_FRAMES_TIMER_ID, MORE_FRAMES_RETRY_MS, [this] { StartMoreFrames(); });
    return;
  }
  m_timers.Kill(MORE_FRAMES_TIMER_ID);
  m_frames_running = true;
  MoreFramesRun run;
  run.jobs = std::exchange(m_more_frames, {});
  for (const MoreFramesJob& job : run.jobs) run.started.push_back(job.next);
  auto held = std::make_shared<comms::LinkClaim>(std::move(*claim));
  SpawnWorker([this, held, run = std::move(run), &link]() mutable {
    // A command in line (or the window closing) goes first.
    auto give_way = [this, &link] { return link.waiting.load() != 0 || m_closed.load(); };
    for (MoreFramesJob& job : run.jobs) {
      if (give_way()) break;
      // A card that changed since it was listed is listed again, not
      // completed with another card's frames.
      const auto changed = m_session.PollCardChange(job.slot);
      if (!changed) {
        run.link_failed = true;
        break;
      }
      if (*changed) {
        run.card_changed = true;
        break;
      }
      const auto next = m_session.ReadMoreIconFrames(job.slot, job.records, job.icons, job.next, give_way);
      if (!next) {
        run.link_failed = true;
        break;
      }
      job.next = *next;
      if (job.next < job.records.size()) break; // gave way
    }
    held->Release();
    platform::PostToUi(this, [this, run = std::move(run)]() mutable { FinishMoreFrames(std::move(run)); });
  });
}

void CardWindow::FinishMoreFrames(MoreFramesRun run) {
  m_frames_running = false;
  if (m_closed) return;
  for (size_t j = 0; j < run.jobs.size(); ++j) {
    MoreFramesJob& job = run.jobs[j];
    SlotPane& pane = *m_panes[job.slot & 1];
    if (pane.Serial() != job.serial) continue;
    for (size_t i = run.started[j]; i < job.next && i < job.records.size(); ++i)
      if (IconFrameCount(job.records[i].IconFlag()) > 1) pane.CompleteIcon(i, job.icons[i]);
  }
  if (run.link_failed) {
    m_more_frames.clear();
    ShowMessage(StatusMessage::CommunicationError);
    return;
  }
  if (run.card_changed) {
    m_more_frames.clear();
    // As the card change poll would: the card is listed again.
    if (common::MenuItemState(m_menus, CMD_AUTO_CHECK) & common::MENU_CHECKED) Command(CMD_REFRESH);
    return;
  }
  // What gave way goes on once the link is free, unless a listing queued
  // its own steps meanwhile.
  for (MoreFramesJob& job : run.jobs)
    if (job.next < job.records.size()) m_more_frames.push_back(std::move(job));
  StartMoreFrames();
}

} // namespace cardvault
