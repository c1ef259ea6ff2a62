#pragma once

// One HTTP GET of a small binary resource, with limits, for reading a
// running emulator's frame buffer. Blocking: call it from a worker thread
// in a window. Behind this one function sits libcurl; nothing else in the
// suite sees it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace framegrab {

struct HttpLimits {
  long connect_timeout_ms = 3000; // to reach the server
  long total_timeout_ms = 10000;  // for the whole answer
  size_t max_bytes = 0;           // the body may not be longer (0: no limit)
};

// The body of `url`'s answer. Only http:// and https:// URLs are fetched.
// Fails with:
//   BadValue  another scheme, or a URL that cannot be used
//   Io        no server answers (refused, unknown host, connect time-out),
//             the connection broke, or no complete answer within the
//             total time-out
//   NotFound  HTTP 404
//   Refused   any other HTTP status of 400 or more
//   TooLarge  the body passes max_bytes: the transfer stops there (a
//             server sending endlessly is not read to the end)
// Each message begins with the URL.
base::Result<std::vector<uint8_t>> HttpGet(const std::string& url, const HttpLimits& limits);

} // namespace framegrab
