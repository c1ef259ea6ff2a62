#include "base/same_file.h"

#include <sys/stat.h>

namespace base {

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status CheckOutputIsNotInput(const std::string& input, const std::string& output) {
  if (!IsSameFile(input, output)) return {};
  return Error(ErrorCode::SameFile,
               output + ": expected an output file other than the input, found the input file itself");
}

} // namespace base
