/*
 * Works back from an error's message text to a failure kind, by comparing the message's ending
 * with the system's text for each listed errno.
 */
#include "cartsim/card/storage_reason.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace cartsim {

comms::StorageFailure StorageFailureOf(const base::Error& error) {
  using comms::StorageFailure;
  struct Cause {
    int error_number;
    StorageFailure failure;
  };
  static constexpr Cause CAUSES[] = {
      {ENOSPC, StorageFailure::NoSpace},    {EDQUOT, StorageFailure::NoSpace},
      {EFBIG, StorageFailure::TooLarge},    {EROFS, StorageFailure::ReadOnly},
      {EACCES, StorageFailure::NotAllowed}, {EPERM, StorageFailure::NotAllowed},
      {EIO, StorageFailure::DeviceError},   {ENOENT, StorageFailure::NoFolder},
  };
  const std::string& message = error.Message();
  for (const Cause& cause : CAUSES) {
    // strerror is asked at run time, so the words match the running system's. The leading ": "
    // makes them a whole last part of the message.
    const std::string words = std::string(": ") + std::strerror(cause.error_number);
    if (message.ends_with(words)) return cause.failure;
  }
  return StorageFailure::Unknown;
}

} // namespace cartsim
