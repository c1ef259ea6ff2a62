/*
 * Turns an error code into the exit status that scripts see, with the local file status as the
 * fallback.
 */
#include "cartctl/core/exit_status.h"

namespace cartctl {

int ExitStatusOf(const base::Error& error) {
  switch (error.Code()) {
  case base::ErrorCode::Link:
    return EXIT_LINK_FAILED;
  case base::ErrorCode::Refused:
  case base::ErrorCode::Unsupported:
  case base::ErrorCode::Changed:
    return EXIT_REFUSED;
  case base::ErrorCode::BadValue:
    return EXIT_BAD_COMMAND;
  case base::ErrorCode::Io:
  case base::ErrorCode::NotFound:
  case base::ErrorCode::TooLarge:
  case base::ErrorCode::Truncated:
  case base::ErrorCode::BadFormat:
  case base::ErrorCode::SameFile:
    break;
  }
  // The switch has no default, so a compiler warning can point out an unlisted code, which would
  // end here.
  return EXIT_LOCAL_FILE;
}

} // namespace cartctl
