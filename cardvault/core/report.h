#pragma once

// What the window shows after a card operation: the status bar's message
// part, a message box, and whether a new listing follows.

#include <string>
#include <string_view>

#include "base/error.h"

namespace cardvault {

enum class StatusMessage {
  Keep,               // the message part stays as it is
  Clear,              // empty
  Done,               // "done."
  CommunicationError, // "Communication Error"
  NoCard,             // "NO CARD"
};

// The message part's text; empty for Keep and Clear.
std::string_view StatusText(StatusMessage message);

struct Report {
  StatusMessage message = StatusMessage::Keep;
  std::string box;      // not empty: shown in a message box (a file that could not be written)
  bool refresh = false; // a directory listing follows
};

// Success shows "done." (and lists again when `refresh_on_success`); a
// link or status failure shows "Communication Error"; any other failure
// (a file on disk, a card that changed since it was listed) is a message
// box with the error's message, and no "done."; a changed card is listed
// again.
Report ReportOf(const base::Status& status, bool refresh_on_success = false);

// True for the failures of the link itself or of a status word.
inline bool IsLinkFailure(const base::Error& error) {
  return error.Code() == base::ErrorCode::Link || error.Code() == base::ErrorCode::Refused;
}

} // namespace cardvault
