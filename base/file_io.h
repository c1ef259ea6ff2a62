#pragma once

// Whole-file reading and safe file replacement.
//
// AtomicFile writes into a temporary file beside the target and renames it
// over the target only on Commit(), so a failure part way never leaves a
// half-written file and never destroys the file that was there. Without a
// Commit() the temporary file is removed when the object goes away.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace base {

// The whole content of `path`, or nothing with `error` set (when given) if
// the file cannot be opened or read or holds more than `max_size` bytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_size,
                                                  std::string* error = nullptr);

class AtomicFile {
public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in the target's folder. False when the
  // folder is not writable (or does not exist); `Error()` says why.
  bool Open(const std::string& target_path);
  // Buffered; false once any write has failed (the failure sticks).
  bool Write(std::span<const uint8_t> bytes);
  // Flushes, syncs and renames the temporary file over the target.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abort();

  bool IsOpen() const { return m_fd >= 0; }
  const std::string& Error() const { return m_error; }

private:
  bool Flush();
  bool Fail(const std::string& what);

  int m_fd = -1;
  bool m_failed = false;
  std::string m_target;
  std::string m_temp;
  std::string m_error;
  std::vector<uint8_t> m_buffer;
};

// Replaces `path` with `bytes` through an AtomicFile.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         std::string* error = nullptr);

} // namespace base
