#include "base/file_io.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/temp_file_registry.h"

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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Why the system would not follow `link` (its folder sticky and writable by
// everyone, the link owned neither by this user nor by the folder's owner),
// or nothing when it would. This is the rule of fs.protected_symlinks, kept
// whether or not the system enforces it: a link there may have been planted
// by another user to make this one overwrite a file of their choosing.
std::optional<std::string> RefusedLink(const std::string& link_path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return std::nullopt;
  const std::string folder = FolderOf(link_path);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0)
    return "cannot look at its folder " + folder + ": " + std::strerror(errno);
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((info.st_mode & shared) != shared || info.st_uid == link.st_uid) return std::nullopt;
  return "the symbolic link " + link_path + " belongs to user " + std::to_string(link.st_uid) + " in " +
         folder +
         ", a sticky folder everyone may write to, and is followed there only for its owner or the folder's "
         "(fs.protected_symlinks)";
}

// The file that `path` leads to through any symbolic links: each link's
// text is read in turn (relative to the link's folder), up to the first
// name that is no link, whether it exists or not. Each link must pass
// RefusedLink, as the system checks each link it follows at the end of a
// path.
Result<std::string> FollowLinks(const std::string& path) {
  constexpr int MAX_LINKS = 40; // as the kernel allows
  std::string current = path;
  for (int hops = 0; hops <= MAX_LINKS; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (std::optional<std::string> refused = RefusedLink(current, info))
      return Error(ErrorCode::Io, "cannot write " + path + ": " + *refused);
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
    if (n < 0) return SystemError("cannot read the link", current);
    text.resize(static_cast<size_t>(n));
    if (text.empty())
      return Error(ErrorCode::BadFormat, current + ": expected a link to a file, found an empty link");
    if (text.front() != '/' && current.find('/') != std::string::npos) text = FolderOf(current) + text;
    current = std::move(text);
  }
  errno = ELOOP;
  return SystemError("cannot follow", path);
}

// A file name for the content while it waits: hidden, beside the target,
// with six random letters (O_EXCL makes sure it is new).
std::string TemporaryName(const std::string& name) {
  static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t random[6] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // No entropy yet: the clock still differs between attempts.
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<uint8_t>(ticks >> (8 * i));
  }
  std::string result = "." + name + ".tmp";
  for (uint8_t byte : random) result += LETTERS[byte % (sizeof LETTERS - 1)];
  return result;
}

// Errors with which open() says the file system (or the system) cannot make
// an unnamed file.
bool RefusesUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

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

Status AtomicFile::Open(const std::string& target_path, Temporary temporary) {
  Abort();
  m_failure.reset();
  m_target = target_path;
  // Through a symbolic link the file it leads to is replaced, and the link
  // stays: the new file is made beside that file.
  Result<std::string> resolved = FollowLinks(target_path);
  if (!resolved) return Fail(resolved.Failure());
  m_target = std::move(*resolved);
  const size_t slash = m_target.rfind('/');
  m_name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  if (m_name.empty() || m_name == "." || m_name == "..") {
    errno = EISDIR;
    return Fail(WriteError("cannot write", target_path));
  }
  m_folder_fd = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_folder_fd < 0) return Fail(WriteError("cannot open the folder of", target_path));
  // Only a regular file this user may write is replaced.
  struct stat existing {};
  m_exists = ::fstatat(m_folder_fd, m_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!m_exists && errno != ENOENT) return Fail(WriteError("cannot write", target_path));
  if (m_exists && S_ISLNK(existing.st_mode))
    return Fail(
        Error(ErrorCode::Io, "cannot write " + target_path + ": the link changed while it was followed"));
  if (m_exists && !S_ISREG(existing.st_mode))
    return Fail(Error(ErrorCode::BadFormat, "cannot write " + target_path +
                                                ": expected a regular file, found " +
                                                KindOfFile(existing.st_mode) + ", which is left as it is"));
  if (m_exists && ::faccessat(m_folder_fd, m_name.c_str(), W_OK, 0) != 0)
    return Fail(WriteError("cannot write", target_path));
  // The system applies the umask to the 0666 asked for here.
  if (temporary == Temporary::UnnamedWherePossible) {
    m_fd = ::openat(m_folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && !RefusesUnnamedFiles(errno))
      return Fail(WriteError("cannot create a file in the folder of", target_path));
  }
  if (m_fd < 0) {
    if (Status opened = OpenNamed(); !opened) return opened;
  }
  // A replaced file keeps its permissions.
  if (m_exists && ::fchmod(m_fd, existing.st_mode & 07777) != 0) {
    Error error = WriteError("cannot set the permissions of the new", target_path);
    Abort();
    return Fail(std::move(error));
  }
  m_buffer.reserve(WRITE_BUFFER_SIZE);
  return {};
}

bool AtomicFile::MakeTemporary(const std::function<bool(const std::string&)>& make) {
  constexpr int ATTEMPTS = 100;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const std::string name = TemporaryName(m_name);
    // Entered before it exists, so that no signal finds it unlisted.
    m_entry = RememberTemporary(m_folder_fd, name);
    if (make(name)) {
      m_temp_name = name;
      return true;
    }
    const int saved = errno;
    ForgetTemporary(m_entry);
    m_entry = -1;
    errno = saved;
    if (saved != EEXIST) return false;
  }
  return false;
}

Status AtomicFile::OpenNamed() {
  const bool made = MakeTemporary([&](const std::string& name) {
    m_fd = ::openat(m_folder_fd, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    return m_fd >= 0;
  });
  if (!made) return Fail(WriteError("cannot create a file in the folder of", m_target));
  return {};
}

// Gives the unnamed file a name: the target's, when there is no file to
// replace, or else a temporary one to rename over the target.
Status AtomicFile::LinkUnnamed() {
  const auto link_as = [&](const std::string& name) {
    // AT_EMPTY_PATH needs privilege on older systems; /proc/self/fd does
    // not.
    if (::linkat(m_fd, "", m_folder_fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    return ::linkat(AT_FDCWD, self.c_str(), m_folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  const char* failure = "cannot give the finished file its name in the folder of";
  if (!m_exists) {
    if (link_as(m_name)) return {};
    // Someone made the file meanwhile: it is replaced, as it would have been.
    if (errno != EEXIST) return Fail(WriteError(failure, m_target));
  }
  if (!MakeTemporary(link_as)) return Fail(WriteError(failure, m_target));
  return {};
}

Status AtomicFile::Write(std::span<const uint8_t> bytes) {
  if (m_failure) return *m_failure;
  if (m_fd < 0) return Error(ErrorCode::Io, "cannot write " + m_target + ": the file is not open");
  if (m_buffer.size() + bytes.size() > WRITE_BUFFER_SIZE) {
    if (Status flushed = Flush(); !flushed) return flushed;
  }
  if (bytes.size() >= WRITE_BUFFER_SIZE) {
    if (!WriteAll(m_fd, bytes.data(), bytes.size())) return Fail(WriteError("cannot write", m_target));
    return {};
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
  return {};
}

Status AtomicFile::Flush() {
  if (m_buffer.empty()) return {};
  bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  if (!ok) return Fail(WriteError("cannot write", m_target));
  return {};
}

Status AtomicFile::Commit(Sync sync) {
  if (m_failure) return *m_failure;
  if (m_fd < 0) return Error(ErrorCode::Io, "cannot write " + m_target + ": the file is not open");
  if (Status flushed = Flush(); !flushed) return flushed;
  if (sync != Sync::None && ::fsync(m_fd) != 0) return Fail(WriteError("cannot write", m_target));
  if (m_temp_name.empty()) {
    if (Status linked = LinkUnnamed(); !linked) return linked;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Fail(WriteError("cannot write", m_target));
  if (!m_temp_name.empty()) {
    if (::renameat(m_folder_fd, m_temp_name.c_str(), m_folder_fd, m_name.c_str()) != 0)
      return Fail(WriteError("cannot replace", m_target));
    ForgetTemporary(m_entry);
    m_entry = -1;
    m_temp_name.clear();
  }
  // The new name lives in the folder: synced too, the new file survives a
  // crash. A file system that cannot sync a folder (EINVAL) has nothing to
  // lose here.
  const bool synced = sync != Sync::FileAndFolder || ::fsync(m_folder_fd) == 0 || errno == EINVAL;
  Error error = WriteError("replaced, but cannot sync the folder of", m_target);
  ::close(m_folder_fd);
  m_folder_fd = -1;
  if (!synced) return Fail(std::move(error));
  return {};
}

void AtomicFile::Abort() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp_name.empty()) {
    ::unlinkat(m_folder_fd, m_temp_name.c_str(), 0);
    ForgetTemporary(m_entry);
    m_entry = -1;
    m_temp_name.clear();
  }
  if (m_folder_fd >= 0) {
    ::close(m_folder_fd);
    m_folder_fd = -1;
  }
  m_buffer.clear();
}

Status AtomicFile::Fail(Error error) {
  if (!m_failure) m_failure = error;
  return error;
}

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, AtomicFile::Sync sync) {
  AtomicFile file;
  if (Status opened = file.Open(path); !opened) return opened;
  if (Status written = file.Write(bytes); !written) return written;
  return file.Commit(sync);
}

} // namespace base
