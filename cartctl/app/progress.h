#pragma once

// The transfer progress bar on standard error: drawn from the link record's
// progress counters while a transfer runs, only when standard error is a
// terminal (nothing at all in pipes, files and scripts).

#include <atomic>
#include <string>
#include <thread>

#include "link/comms.h"

namespace cartctl {

class ProgressBar {
public:
  ProgressBar(const comms::LinkRecord& link, std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Starts drawing (once; later calls do nothing).
  void Start();
  // Stops drawing and clears the bar's line.
  void Stop();

private:
  void Draw() const;

  const comms::LinkRecord& m_link;
  std::string m_label;
  bool m_enabled;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

} // namespace cartctl
