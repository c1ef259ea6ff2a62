#pragma once

// The PocketStation screen viewer ("Browse PK"): a window of its own that
// shows the 32 x 32 display six times enlarged (192 x 192 pixels), light
// pixels grey (128, 128, 128) and dark ones black, and keeps it live.
//
// Its polls run on a thread of the viewer's own, every 30 ms: each one
// runs only while the card is listed, the link is free and no command of
// the main window waits for it (comms::LinkClaim::TryPoll: the poll yields
// to commands), takes the link with the same atomic claim as every other
// operation, reads the display and gives the link back. The picture reaches the window on the UI thread.
// A failed poll is silent and the last picture stays. Closing the viewer
// stops its polls; the main window keeps working meanwhile.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <QWidget>

#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_picture.h"

namespace cardvault {

inline constexpr int VIEWER_SCALE = 6;
inline constexpr int VIEWER_SIDE = 32 * VIEWER_SCALE;
inline constexpr unsigned VIEWER_POLL_MS = 30;

class PocketViewer final : public QWidget {
public:
  // `session` must outlive the viewer; `slot` is the PocketStation's.
  PocketViewer(CardSession& session, uint8_t slot, const DisplayPicture& first);
  ~PocketViewer() override;

  const DisplayPicture& Picture() const { return m_picture; }
  // Pictures taken from polls so far (tests).
  uint64_t PollsShown() const { return m_polls_shown; }
  // Stops the polls and waits for the one under way (also on close).
  void StopPolling();

protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void PollLoop();
  void Show(const DisplayPicture& picture);

  CardSession& m_session;
  const uint8_t m_slot;
  DisplayPicture m_picture;
  uint64_t m_polls_shown = 0;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

} // namespace cardvault
