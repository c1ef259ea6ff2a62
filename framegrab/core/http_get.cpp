#include "framegrab/core/http_get.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace framegrab {
namespace {

struct Transfer {
  std::vector<uint8_t> body;
  size_t max_bytes = 0;
  bool too_large = false;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->max_bytes > 0 && transfer->body.size() + bytes > transfer->max_bytes) {
    transfer->too_large = true;
    return CURL_WRITEFUNC_ERROR; // stops the transfer here
  }
  transfer->body.insert(transfer->body.end(), data, data + bytes);
  return bytes;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

} // namespace

base::Result<std::vector<uint8_t>> HttpGet(const std::string& url, const HttpLimits& limits) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
    return base::Error(base::ErrorCode::BadValue,
                       url + ": expected a URL beginning with http:// or https://");
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return base::Error(base::ErrorCode::Io, url + ": the HTTP client could not start");
  Transfer transfer;
  transfer.max_bytes = limits.max_bytes;
  char why[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, why);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 0L);
  if (limits.max_bytes > 0)
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  // The emulator is on this machine or the local network: no proxy.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");

  const CURLcode code = curl_easy_perform(handle);
  const std::string reason = why[0] ? why : curl_easy_strerror(code);
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return base::Error(base::ErrorCode::TooLarge,
                       url + ": the answer is larger than " + std::to_string(limits.max_bytes) + " bytes");
  switch (code) {
  case CURLE_OK:
    break;
  case CURLE_COULDNT_CONNECT:
  case CURLE_COULDNT_RESOLVE_HOST:
    return base::Error(base::ErrorCode::Io, url + ": no server answers (" + reason + ")");
  case CURLE_OPERATION_TIMEDOUT:
    return base::Error(base::ErrorCode::Io,
                       url + ": no complete answer within the time-out (" + reason + ")");
  default:
    return base::Error(base::ErrorCode::Io, url + ": " + reason);
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status == 404)
    return base::Error(base::ErrorCode::NotFound, url + ": the server answered HTTP 404 (not found)");
  if (status >= 400)
    return base::Error(base::ErrorCode::Refused,
                       url + ": the server answered HTTP " + std::to_string(status));
  return std::move(transfer.body);
}

} // namespace framegrab
