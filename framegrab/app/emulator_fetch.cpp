/*
 * Fetches one frame buffer dump over HTTP without blocking, one request at a time. A non-null
 * m_reply marks a running request. Start sends it, the finished handler sorts the outcome into
 * data or an error text, and Finish hands that to the callback. Cancel, also run by the
 * destructor, drops the request without calling back.
 */
#include "framegrab/app/emulator_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "framegrab/core/frame_buffer.h"

namespace framegrab {
namespace {

base::Error Failed(const std::string& text) { return base::Error(base::ErrorCode::Io, text); }

} // namespace

EmulatorFetch::EmulatorFetch()
    : m_network(std::make_unique<QNetworkAccessManager>()), m_deadline(std::make_unique<QTimer>()) {
  m_deadline->setSingleShot(true);
  // Limits the whole request. The transfer timeout set in Start restarts whenever bytes move, so a
  // slow trickle could outlast it.
  QObject::connect(m_deadline.get(), &QTimer::timeout, [this] {
    if (!m_reply) return;
    // Set before abort, which emits finished at once and so reaches the handler that reads it.
    m_timed_out = true;
    m_reply->abort();
  });
}

EmulatorFetch::~EmulatorFetch() { Cancel(); }

std::string EmulatorFetch::FrameUrl(const std::string& base_url) {
  std::string url = base_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + EMULATOR_FRAME_PATH;
}

bool EmulatorFetch::Start(const std::string& base_url, Done done) {
  // False means a fetch is already running, and done is not called. A bad address returns true
  // after calling done on the spot.
  if (m_reply) return false;
  m_url = FrameUrl(base_url);
  const QUrl url(QString::fromStdString(m_url), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != "http" || url.host().isEmpty()) {
    done(Failed("not an http:// address: " + base_url));
    return true;
  }
  m_done = std::move(done);
  m_too_large = false;
  m_timed_out = false;
  QNetworkRequest request(url);
  // Redirects are not followed; one ends up as an HTTP status error.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(m_limit_ms);
  m_reply = m_network->get(request);
  QObject::connect(m_reply, &QNetworkReply::downloadProgress, [this](qint64 received, qint64 total) {
    if (!m_reply) return;
    // The announced total is -1 when unknown, so the bytes received are checked as well.
    if (received > static_cast<qint64>(FRAME_BUFFER_DUMP_BYTES) ||
        total > static_cast<qint64>(FRAME_BUFFER_DUMP_BYTES)) {
      m_too_large = true;
      m_reply->abort();
    }
  });
  QObject::connect(m_reply, &QNetworkReply::finished, [this] {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    // Stays 0 when no HTTP answer came, which leaves the case to the network error below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must come first: the abort for size also reports OperationCanceledError and would pass for a
    // timeout.
    if (m_too_large) {
      Finish(Failed(m_url + ": the answer is larger than a frame buffer (" +
                    std::to_string(FRAME_BUFFER_DUMP_BYTES) + " bytes); nothing was taken"));
    } else if (m_timed_out || reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
      Finish(Failed(m_url + ": no whole answer within the time limit (" +
                    std::to_string((m_limit_ms + 999) / 1000) + " s)"));
    } else if (status != 0 && status != 200) {
      Finish(Failed(m_url + ": the emulator answered HTTP " + std::to_string(status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString()));
    } else if (reply->error() != QNetworkReply::NoError) {
      Finish(Failed(m_url + ": no emulator answers there (" + reply->errorString().toStdString() + ")"));
    } else {
      const QByteArray body = reply->readAll();
      if (static_cast<size_t>(body.size()) != FRAME_BUFFER_DUMP_BYTES) {
        Finish(Failed(m_url + ": expected " + std::to_string(FRAME_BUFFER_DUMP_BYTES) + " bytes, received " +
                      std::to_string(body.size())));
      } else {
        Finish(std::vector<uint8_t>(body.begin(), body.end()));
      }
    }
  });
  m_deadline->start(m_limit_ms);
  return true;
}

void EmulatorFetch::Cancel() {
  if (!m_reply) return;
  QNetworkReply* reply = m_reply;
  // Cleared and disconnected before abort, so that its finished signal no longer reaches the
  // handler.
  m_reply = nullptr;
  m_done = nullptr;
  m_deadline->stop();
  reply->disconnect();
  reply->abort();
  reply->deleteLater();
}

void EmulatorFetch::Finish(base::Result<std::vector<uint8_t>> outcome) {
  m_deadline->stop();
  // Deleted later because this runs inside the reply's own signal.
  m_reply->deleteLater();
  m_reply = nullptr;
  // The callback is moved out and m_reply is already null, so it can call Start again.
  Done done = std::move(m_done);
  m_done = nullptr;
  if (done) done(std::move(outcome));
}

} // namespace framegrab
