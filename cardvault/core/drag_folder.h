#pragma once

// A folder private to the user (mode 0700, under $TMPDIR or /tmp) where
// saves dragged out of the window are written for the file manager to copy
// them from. It goes, with everything in it, when the object does.

#include <memory>
#include <string>

#include "base/error.h"

namespace cardvault {

class DragFolder {
public:
  static base::Result<std::unique_ptr<DragFolder>> Make();
  ~DragFolder();
  DragFolder(const DragFolder&) = delete;
  DragFolder& operator=(const DragFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // `name` (a bare file name) inside the folder.
  std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

private:
  explicit DragFolder(std::string path) : m_path(std::move(path)) {}
  std::string m_path;
};

} // namespace cardvault
