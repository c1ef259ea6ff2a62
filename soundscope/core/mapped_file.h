#pragma once

// A file mapped read-only into memory, for scanning files of any size
// (a 700 MB disc image) without reading them whole.
//
// Only a regular file is mapped (base::OpenRegularFile): a FIFO, a folder
// or a device is refused with a message naming what it is. An empty file is
// refused too (BadFormat "empty file"): there is nothing to scan. The
// mapping is private and read-only; pages come in as the scan reaches them
// and the kernel is told the reads are sequential. Move-only; the mapping
// ends with the object.

#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

namespace soundscope {

class MappedFile {
public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Errors name the path: NotFound, BadFormat (not a regular file, empty),
  // Io (cannot be opened or mapped, such as a file without read permission).
  static base::Result<MappedFile> Open(const std::string& path);

  std::span<const uint8_t> Bytes() const { return {m_data, m_size}; }
  size_t Size() const { return m_size; }

  // Tells the kernel the pages before `offset` are no longer needed, so a
  // long scan keeps few of them resident (the file is unchanged).
  void Release(size_t offset) const;

private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

} // namespace soundscope
