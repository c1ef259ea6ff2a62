#pragma once

// Whole-file reading and safe file replacement.
//
// AtomicFile writes into a temporary file beside the target and renames it
// over the target only on Commit(), so a failure part way never leaves a
// half-written file and never destroys the file that was there. Without a
// Commit() the temporary file is removed when the object goes away. When the
// target is a symbolic link, the file it leads to is replaced and the link
// stays. The new file keeps the old one's permissions (0644 for a new one);
// the file and then its folder are synced, so the replacement survives a
// crash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace base {

// Opens `path` for reading, only when it is a regular file: a FIFO would
// block the open or the reads for ever, and a device such as /dev/zero never
// ends. The open does not wait (O_NONBLOCK, cleared again before the
// descriptor is handed back). Fails with NotFound when there is no such file,
// BadFormat for anything but a regular file, Io otherwise. The caller owns
// and closes the descriptor.
Result<int> OpenRegularFile(const std::string& path);

// The whole content of `path`, a regular file (see OpenRegularFile). Fails
// with TooLarge, before reading anything, when it holds more than `max_size`
// bytes; with Io when it cannot be read.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_size);

class AtomicFile {
public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in the target's folder. Fails when the
  // folder is not writable (or does not exist). Every failure of an
  // AtomicFile is an Io error.
  Status Open(const std::string& target_path);
  // Buffered; fails once any write has failed (the failure sticks).
  Status Write(std::span<const uint8_t> bytes);
  // Flushes, syncs and renames the temporary file over the target.
  Status Commit();
  // Removes the temporary file; the target stays as it was.
  void Abort();

  bool IsOpen() const { return m_fd >= 0; }

private:
  Status Flush();
  Status Fail(Error error);

  int m_fd = -1;
  std::optional<Error> m_failure; // the first failure, repeated by every later call
  std::string m_target;           // the file replaced, links followed
  std::string m_folder;           // its folder, synced after the rename
  std::string m_temp;
  std::vector<uint8_t> m_buffer;
};

// Replaces `path` with `bytes` through an AtomicFile.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

} // namespace base
