#pragma once

// Runs a main window until no operation holds the link, no command waits
// for it and nothing is queued: every worker joined, every report shown and
// every listing a report started done. A poll (the screen viewer's) may
// hold the link meanwhile.

#include <QCoreApplication>
#include <QTest>

#include "cardvault/app/card_window.h"
#include "link/link_claim.h"

namespace cardvault::test {

inline void SettleWindow(CardWindow& window, const comms::LinkRecord& link) {
  // A hang guard, never reached by a healthy run.
  for (int calm = 0, round = 0; calm < 3 && round < 5000; ++round) {
    window.JoinWorker();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (link.busy.load() != comms::CLAIMED_FOR_OPERATION && link.waiting.load() == 0) {
      ++calm;
    } else {
      calm = 0;
      QTest::qWait(2);
    }
  }
  window.JoinWorker();
  QCoreApplication::processEvents();
}

} // namespace cardvault::test
