#pragma once

// Whole-file reading and safe file replacement.
//
// AtomicFile replaces a regular file, or makes a new one, whole: the new
// content goes into a file of its own in the target's folder, which takes
// the target's name only on Commit(), so a failure part way never leaves a
// half-written file and never destroys the file that was there. Where the
// file system allows, that file has no name at all until it is complete
// (O_TMPFILE), so even a killed program leaves nothing behind. Elsewhere it
// is a hidden ".NAME.tmpXXXXXX" beside the target, removed by Abort(), by
// the destructor, and when SIGINT, SIGTERM or SIGHUP end the program
// (base/temp_file_registry.h); only SIGKILL can leave it there.
//
// Only a regular file is replaced: a folder, device, FIFO or socket of that
// name is refused with a message naming what it is, and left as it is (a
// program that means to stream into a pipe writes to it itself). A symbolic
// link is followed only where the system would follow it for this user
// under fs.protected_symlinks: a link in a sticky folder that everyone may
// write to (such as /tmp) that belongs neither to this user nor to the
// folder's owner is refused, with the reason. Through a link that is
// followed, the file it leads to is replaced and the link stays.
//
// A replaced file keeps its permissions; a new one gets 0666 less the
// umask. The file and then its folder are synced, so the replacement
// survives a crash.

#include <cstddef>
#include <cstdint>
#include <functional>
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

  // Where the content waits for Commit(): an unnamed file where the file
  // system can make one and a named one otherwise, or always a named one.
  enum class Temporary { UnnamedWherePossible, Named };

  // Makes the file that takes the content, in the target's folder. Fails
  // with BadFormat when the target is there but not a regular file (as
  // OpenRegularFile does), and with Io for every other failure of an
  // AtomicFile: a folder that is not writable (or does not exist), a link
  // that is not followed.
  Status Open(const std::string& target_path, Temporary temporary = Temporary::UnnamedWherePossible);
  // Buffered; fails once any write has failed (the failure sticks).
  Status Write(std::span<const uint8_t> bytes);
  // How much of a commit reaches the disk before Commit() returns.
  enum class Sync {
    FileAndFolder, // the content and the new name: the replacement survives a crash
    FileOnly,      // the content; the name is synced by a later commit in the same folder
    None,          // neither: for a record that a crash may lose without harm
  };
  // Flushes and syncs the file, then gives it the target's name.
  Status Commit(Sync sync = Sync::FileAndFolder);
  // Drops the new content; the target stays as it was.
  void Abort();

  bool IsOpen() const { return m_fd >= 0; }

private:
  // Tries fresh temporary names, each entered in the signal registry
  // first, until `make` creates a file of that name, or fails other than
  // by finding the name taken (errno says why).
  bool MakeTemporary(const std::function<bool(const std::string&)>& make);
  Status OpenNamed();
  Status LinkUnnamed();
  Status Flush();
  Status Fail(Error error);

  int m_fd = -1;                  // the file being written
  int m_folder_fd = -1;           // the target's folder, synced after the rename
  int m_entry = -1;               // m_temp_name's entry in the signal registry
  bool m_exists = false;          // whether a file is replaced
  std::optional<Error> m_failure; // the first failure, repeated by every later call
  std::string m_target;           // the file replaced, links followed
  std::string m_name;             // its name in the folder
  std::string m_temp_name;        // the file's name in the folder, while it has one
  std::vector<uint8_t> m_buffer;
};

// Replaces `path` with `bytes` through an AtomicFile.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                           AtomicFile::Sync sync = AtomicFile::Sync::FileAndFolder);

} // namespace base
