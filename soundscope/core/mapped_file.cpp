/*
 * Owns one read-only mapping of a whole file. Open checks the file, maps it and closes the
 * descriptor on each path; the object then carries just the address and size, which moves hand
 * over and the destructor unmaps. Release may be called repeatedly during a scan, since dropped
 * pages can still be read again.
 */
#include "soundscope/core/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_io.h"

namespace soundscope {

MappedFile::~MappedFile() {
  if (m_data != nullptr) ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

// The source is left null and zero, so its destructor unmaps nothing and the mapping keeps a
// single owner.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The mapping held until now has no other owner and would leak if it were overwritten.
    if (m_data != nullptr) ::munmap(const_cast<uint8_t*>(m_data), m_size);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

base::Result<MappedFile> MappedFile::Open(const std::string& path) {
  base::Result<int> opened = base::OpenRegularFile(path);
  if (!opened) return opened.Failure();
  const int fd = *opened;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    return base::Error(base::ErrorCode::Io, path + ": cannot read: " + std::strerror(error));
  }
  if (info.st_size == 0) {
    ::close(fd);
    return base::Error(base::ErrorCode::BadFormat, path + ": empty file: no samples to find");
  }
  const size_t size = static_cast<size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int error = errno;
  ::close(fd); // the mapping keeps the file
  if (data == MAP_FAILED)
    return base::Error(base::ErrorCode::Io, path + ": cannot map the file: " + std::strerror(error));
  ::madvise(data, size, MADV_SEQUENTIAL);
  MappedFile file;
  file.m_data = static_cast<const uint8_t*>(data);
  file.m_size = size;
  return file;
}

void MappedFile::Release(size_t offset) const {
  if (m_data == nullptr) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded down so that the page holding the offset stays: with 4096-byte pages, 10000 gives
  // 8192.
  const size_t end = std::min(offset, m_size) / page * page;
  // Dropping pages of a private, never written mapping only forgets them
  // here: the next touch reads them from the page cache again.
  if (end > 0) ::madvise(const_cast<uint8_t*>(m_data), end, MADV_DONTNEED);
}

} // namespace soundscope
