#include "cartctl/app/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace cartctl {
namespace {

constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW = std::chrono::milliseconds(100);

} // namespace

ProgressBar::ProgressBar(const comms::LinkRecord& link, std::string label)
    : m_link(link), m_label(std::move(label)), m_enabled(isatty(STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar() { Stop(); }

void ProgressBar::Start() {
  if (!m_enabled || m_thread.joinable()) return;
  m_thread = std::thread([this] {
    while (!m_stop.load()) {
      Draw();
      std::this_thread::sleep_for(REDRAW);
    }
  });
}

void ProgressBar::Stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  m_thread.join();
  Draw();
  std::fputs("\n", stderr);
}

void ProgressBar::Draw() const {
  const uint32_t total = m_link.progress_total.load();
  const uint32_t done = std::min(m_link.progress_done.load(), total);
  const int filled = total ? static_cast<int>(uint64_t{done} * BAR_WIDTH / total) : 0;
  const int percent = total ? static_cast<int>(uint64_t{done} * 100 / total) : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(BAR_WIDTH - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%% %u/%u bytes", m_label.c_str(), bar.c_str(), percent, done, total);
  std::fflush(stderr);
}

} // namespace cartctl
