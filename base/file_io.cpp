#include "base/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

constexpr size_t WRITE_BUFFER_SIZE = 64 * 1024;

std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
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

} // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_size,
                                                  std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = message;
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Describe("cannot open", path));
  std::vector<uint8_t> data;
  uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string message = Describe("cannot read", path);
      ::close(fd);
      return fail(message);
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > max_size) {
      ::close(fd);
      return fail(path + " is larger than " + std::to_string(max_size) + " bytes");
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  return data;
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& target_path) {
  Abort();
  m_target = target_path;
  m_failed = false;
  m_error.clear();
  size_t slash = target_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target_path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target_path : target_path.substr(slash + 1);
  // A folder, or a file this user may not write, is not replaced.
  struct stat existing {};
  bool exists = ::stat(target_path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return Fail(Describe("cannot write", target_path));
  }
  if (exists && ::access(target_path.c_str(), W_OK) != 0) return Fail(Describe("cannot write", target_path));
  m_temp = folder + "." + name + ".tmpXXXXXX";
  m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
  if (m_fd < 0) {
    m_temp.clear();
    return Fail(Describe("cannot create a file in the folder of", target_path));
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  mode_t mode = exists ? (existing.st_mode & 07777) : 0644;
  ::fchmod(m_fd, mode);
  m_buffer.reserve(WRITE_BUFFER_SIZE);
  return true;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes) {
  if (m_fd < 0 || m_failed) return false;
  if (m_buffer.size() + bytes.size() > WRITE_BUFFER_SIZE && !Flush()) return false;
  if (bytes.size() >= WRITE_BUFFER_SIZE) {
    if (!WriteAll(m_fd, bytes.data(), bytes.size())) return Fail(Describe("cannot write", m_temp));
    return true;
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
  return true;
}

bool AtomicFile::Flush() {
  if (m_buffer.empty()) return true;
  bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  return ok ? true : Fail(Describe("cannot write", m_temp));
}

bool AtomicFile::Commit() {
  if (m_fd < 0 || m_failed) return false;
  if (!Flush()) return false;
  if (::fsync(m_fd) != 0) return Fail(Describe("cannot write", m_temp));
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Fail(Describe("cannot write", m_temp));
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(Describe("cannot replace", m_target));
  m_temp.clear();
  return true;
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

bool AtomicFile::Fail(const std::string& what) {
  m_failed = true;
  m_error = what;
  return false;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  AtomicFile file;
  bool ok = file.Open(path) && file.Write(bytes) && file.Commit();
  if (!ok && error) *error = file.Error();
  return ok;
}

} // namespace base
