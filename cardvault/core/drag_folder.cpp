/*
 * Makes a uniquely named temporary folder and removes it when the owning object is destroyed.
 */
#include "cardvault/core/drag_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace cardvault {

base::Result<std::unique_ptr<DragFolder>> DragFolder::Make() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp.
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/cardvault-drag-XXXXXX";
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr)
    return base::Error(base::ErrorCode::Io,
                       "cannot make a folder for dragged saves (" + pattern + "): " + std::strerror(errno));
  // mkdtemp has replaced the X's in place, so `pattern` is now the real path.
  return std::unique_ptr<DragFolder>(new DragFolder(pattern));
}

DragFolder::~DragFolder() {
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

} // namespace cardvault
