#pragma once

// One fetch of the whole frame buffer from an emulator's web API:
// GET <base URL>/api/v1/gpu/vram/raw, which answers with the 1,048,576
// bytes of a frame buffer dump (frame_buffer.h).
//
// The fetch runs on the UI thread's event loop (Qt Network) and ends in one
// call of the `done` handler, with the bytes or with a message that says
// what went wrong: a URL that is not http://, no server answering, an
// answer other than HTTP 200, a body of the wrong size (the transfer is
// cut as soon as more than a dump has come), or no whole answer within the
// time limit (a server that answers slowly or endlessly).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QTimer;

namespace framegrab {

inline constexpr const char* EMULATOR_FRAME_PATH = "/api/v1/gpu/vram/raw";
inline constexpr int DEFAULT_FETCH_LIMIT_MS = 10000;

class EmulatorFetch {
public:
  using Done = std::function<void(base::Result<std::vector<uint8_t>>)>;

  EmulatorFetch();
  ~EmulatorFetch();

  // The whole fetch must end within `ms` milliseconds.
  void SetTimeLimit(int ms) { m_limit_ms = ms; }

  // Starts a fetch unless one runs (false then). A URL that cannot be
  // fetched is told through `done` at once.
  bool Start(const std::string& base_url, Done done);
  bool Running() const { return m_reply != nullptr; }
  // Stops a fetch under way; `done` is not called.
  void Cancel();

  // <base URL>/api/v1/gpu/vram/raw, with one '/' between them.
  static std::string FrameUrl(const std::string& base_url);

private:
  void Finish(base::Result<std::vector<uint8_t>> outcome);

  std::unique_ptr<QNetworkAccessManager> m_network;
  std::unique_ptr<QTimer> m_deadline;
  QNetworkReply* m_reply = nullptr;
  Done m_done;
  std::string m_url;
  int m_limit_ms = DEFAULT_FETCH_LIMIT_MS;
  bool m_too_large = false;
  bool m_timed_out = false;
};

} // namespace framegrab
