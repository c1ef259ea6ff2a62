#include "wordpeek/core/image_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_io.h"
#include "wordpeek/core/messages.h"
#include "wordpeek/core/word_image.h"

namespace wordpeek {
namespace {

// Reads from the start of `fd` until its end or `limit` bytes. Reading one
// byte more than an image is enough to tell that a file is too long, so a
// huge file is never read whole.
bool ReadFromStart(int fd, size_t limit, std::vector<uint8_t>& out) {
  out.assign(limit, 0);
  size_t done = 0;
  while (done < limit) {
    ssize_t n = ::pread(fd, out.data() + done, limit - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

std::string RealPath(const std::string& name) {
  char buffer[PATH_MAX];
  return ::realpath(name.c_str(), buffer) ? std::string(buffer) : name;
}

} // namespace

std::string_view LoadErrorMessage(LoadError error) {
  switch (error) {
  case LoadError::None:
    return {};
  case LoadError::Usage:
    return messages::USAGE;
  case LoadError::NotFound:
    return messages::FILE_NOT_FOUND;
  case LoadError::ReadError:
    return messages::READ_ERROR;
  case LoadError::NotImage:
    return messages::NOT_AN_IMAGE;
  }
  return {};
}

ImageFile::~ImageFile() { Close(); }

LoadError ImageFile::Open(const std::string& name) {
  Close();
  if (name.empty()) return LoadError::Usage;
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LoadError::NotFound;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    ::close(fd);
    return LoadError::NotFound;
  }
  // Only a regular file can be written back; a pipe or device could also
  // block the read for ever.
  std::vector<uint8_t> data;
  if (!S_ISREG(info.st_mode) || !ReadFromStart(fd, IMAGE_SIZE + 1, data)) {
    ::close(fd);
    return LoadError::ReadError;
  }
  if (!IsWordImage(data)) {
    ::close(fd);
    return LoadError::NotImage;
  }
  m_fd = fd;
  m_path = RealPath(name);
  m_image = std::move(data);
  return LoadError::None;
}

base::Status ImageFile::WriteBack() {
  using base::ErrorCode;
  if (m_fd < 0) return base::Error(ErrorCode::NotFound, "no image is open");
  std::string why;
  if (!base::WriteFileAtomically(m_path, m_image, &why)) return base::Error(ErrorCode::Io, why);
  // From now on the program works on the new file.
  int fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return base::Error(ErrorCode::Io, "cannot open the written file " + m_path + ": " + std::strerror(errno));
  ::close(m_fd);
  m_fd = fd;
  std::vector<uint8_t> check;
  if (!ReadFromStart(m_fd, IMAGE_SIZE + 1, check))
    return base::Error(ErrorCode::Io, "cannot read back " + m_path + ": " + std::strerror(errno));
  if (check != m_image) return base::Error(ErrorCode::Io, m_path + " does not hold the image after writing");
  return {};
}

void ImageFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_path.clear();
  m_image.clear();
}

} // namespace wordpeek
