#include "base/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

constexpr size_t WRITE_BUFFER_SIZE = 64 * 1024;

// "cannot open codes.txt: No such file or directory", coded by errno.
Error SystemError(const std::string& what, const std::string& path) {
  const int saved = errno;
  const ErrorCode code = saved == ENOENT ? ErrorCode::NotFound : ErrorCode::Io;
  return Error(code, what + " " + path + ": " + std::strerror(saved));
}

// A file that cannot be written is an Io failure whatever the reason (a
// missing folder included): NotFound is for what is read.
Error WriteError(const std::string& what, const std::string& path) {
  const int saved = errno;
  return Error(ErrorCode::Io, what + " " + path + ": " + std::strerror(saved));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The file that `path` leads to through any symbolic links: each link's
// text is read in turn (relative to the link's folder), up to the first
// name that is no link, whether it exists or not.
Result<std::string> FollowLinks(const std::string& path) {
  constexpr int MAX_LINKS = 40; // as the kernel allows
  std::string current = path;
  for (int hops = 0; hops <= MAX_LINKS; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
    if (n < 0) return SystemError("cannot read the link", current);
    text.resize(static_cast<size_t>(n));
    if (text.empty())
      return Error(ErrorCode::BadFormat, current + ": expected a link to a file, found an empty link");
    const size_t slash = current.rfind('/');
    if (text.front() != '/' && slash != std::string::npos) text = current.substr(0, slash + 1) + text;
    current = std::move(text);
  }
  errno = ELOOP;
  return SystemError("cannot follow", path);
}

std::string KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

class FdCloser {
public:
  explicit FdCloser(int fd) : m_fd(fd) {}
  ~FdCloser() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

private:
  int m_fd;
};

} // namespace

Result<int> OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return SystemError("cannot open", path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Error error = SystemError("cannot read", path);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error(ErrorCode::BadFormat, path + ": expected a regular file, found " + KindOfFile(info.st_mode));
  }
  // Reads of the file itself wait as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Error error = SystemError("cannot read", path);
    ::close(fd);
    return error;
  }
  return fd;
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_size) {
  Result<int> opened = OpenRegularFile(path);
  if (!opened) return opened.Failure();
  const int fd = *opened;
  FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SystemError("cannot read", path);
  const auto too_large = [&] {
    return Error(ErrorCode::TooLarge, path + ": expected at most " + std::to_string(max_size) +
                                          " bytes, found a file larger than " + std::to_string(max_size) +
                                          " bytes");
  };
  if (static_cast<uint64_t>(info.st_size) > max_size) return too_large();
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(info.st_size));
  uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("cannot read", path);
    }
    if (n == 0) break;
    // The file may have grown since it was measured.
    if (data.size() + static_cast<size_t>(n) > max_size) return too_large();
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

AtomicFile::~AtomicFile() { Abort(); }

Status AtomicFile::Open(const std::string& target_path) {
  Abort();
  m_failure.reset();
  m_target = target_path;
  // Through a symbolic link the file it leads to is replaced, and the link
  // stays: the temporary file is made beside that file.
  Result<std::string> resolved = FollowLinks(target_path);
  if (!resolved) return Fail(resolved.Failure());
  m_target = std::move(*resolved);
  const size_t slash = m_target.rfind('/');
  m_folder = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  // A folder, or a file this user may not write, is not replaced.
  struct stat existing {};
  const bool exists = ::stat(m_target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return Fail(WriteError("cannot write", target_path));
  }
  if (exists && ::access(m_target.c_str(), W_OK) != 0) return Fail(WriteError("cannot write", target_path));
  m_temp = (slash == std::string::npos ? std::string() : m_folder) + "." + name + ".tmpXXXXXX";
  m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
  if (m_fd < 0) {
    m_temp.clear();
    return Fail(WriteError("cannot create a file in the folder of", target_path));
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;
  if (::fchmod(m_fd, mode) != 0) {
    Error error = WriteError("cannot set the permissions of the new", target_path);
    Abort();
    return Fail(std::move(error));
  }
  m_buffer.reserve(WRITE_BUFFER_SIZE);
  return {};
}

Status AtomicFile::Write(std::span<const uint8_t> bytes) {
  if (m_failure) return *m_failure;
  if (m_fd < 0) return Error(ErrorCode::Io, "cannot write " + m_target + ": the file is not open");
  if (m_buffer.size() + bytes.size() > WRITE_BUFFER_SIZE) {
    if (Status flushed = Flush(); !flushed) return flushed;
  }
  if (bytes.size() >= WRITE_BUFFER_SIZE) {
    if (!WriteAll(m_fd, bytes.data(), bytes.size())) return Fail(WriteError("cannot write", m_temp));
    return {};
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
  return {};
}

Status AtomicFile::Flush() {
  if (m_buffer.empty()) return {};
  bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  if (!ok) return Fail(WriteError("cannot write", m_temp));
  return {};
}

Status AtomicFile::Commit() {
  if (m_failure) return *m_failure;
  if (m_fd < 0) return Error(ErrorCode::Io, "cannot write " + m_target + ": the file is not open");
  if (Status flushed = Flush(); !flushed) return flushed;
  if (::fsync(m_fd) != 0) return Fail(WriteError("cannot write", m_temp));
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Fail(WriteError("cannot write", m_temp));
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(WriteError("cannot replace", m_target));
  m_temp.clear();
  // The rename lives in the folder: synced too, the new file survives a
  // crash. A file system that cannot sync a folder (EINVAL) has nothing to
  // lose here.
  const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Fail(WriteError("replaced, but cannot open the folder of", m_target));
  const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
  Error error = WriteError("replaced, but cannot sync the folder of", m_target);
  ::close(folder);
  if (!synced) return Fail(std::move(error));
  return {};
}

void AtomicFile::Abort() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
  m_buffer.clear();
}

Status AtomicFile::Fail(Error error) {
  if (!m_failure) m_failure = error;
  return error;
}

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  AtomicFile file;
  if (Status opened = file.Open(path); !opened) return opened;
  if (Status written = file.Write(bytes); !written) return written;
  return file.Commit();
}

} // namespace base
