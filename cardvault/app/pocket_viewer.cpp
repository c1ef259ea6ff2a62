#include "cardvault/app/pocket_viewer.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>

#include "cardvault/core/pocket_commands.h"
#include "platform/application.h"

namespace cardvault {
namespace {

constexpr QRgb LIGHT_PIXEL = qRgb(128, 128, 128);
constexpr QRgb DARK_PIXEL = qRgb(0, 0, 0);

} // namespace

PocketViewer::PocketViewer(CardSession& session, uint8_t slot, const DisplayPicture& first)
    : QWidget(nullptr), m_session(session), m_slot(slot), m_picture(first) {
  // The caption names what is shown and where, since the viewer outlives
  // slot changes in the main window.
  setWindowTitle(QString("PocketStation - slot%1").arg(slot + 1));
  setFixedSize(VIEWER_SIDE, VIEWER_SIDE);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_thread = std::thread([this] { PollLoop(); });
}

PocketViewer::~PocketViewer() { StopPolling(); }

void PocketViewer::StopPolling() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void PocketViewer::closeEvent(QCloseEvent* event) {
  StopPolling();
  event->accept();
}

void PocketViewer::PollLoop() {
  comms::LinkRecord& link = m_session.Link();
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_wake.wait_for(lock, std::chrono::milliseconds(VIEWER_POLL_MS), [this] { return m_stop; })) return;
    if (!m_session.CardListed()) continue; // paused: no card listed
    // A poll: it stands aside while a command waits for the link, so the
    // main window's commands are carried out between two polls.
    auto claim = comms::LinkClaim::TryPoll(link);
    if (!claim) continue; // paused: an operation holds the link or a command waits
    lock.unlock();
    const auto picture = ReadDisplay(link, m_slot);
    claim->Release();
    if (picture) platform::PostToUi(this, [this, p = *picture] { Show(p); });
    lock.lock();
  }
}

void PocketViewer::Show(const DisplayPicture& picture) {
  m_picture = picture;
  ++m_polls_shown;
  update();
}

void PocketViewer::paintEvent(QPaintEvent*) {
  // A top-down 1-bit image wants the leftmost pixel in each byte's high bit.
  const DisplayPicture rows = LeftmostInHighBit(m_picture);
  QImage image(rows.data(), DISPLAY_SIDE, DISPLAY_SIDE, DISPLAY_ROW_BYTES, QImage::Format_Mono);
  image.setColorTable({LIGHT_PIXEL, DARK_PIXEL});
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(0, 0, VIEWER_SIDE, VIEWER_SIDE), image);
}

} // namespace cardvault
