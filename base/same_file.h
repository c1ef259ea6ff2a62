#pragma once

// Whether two names lead to the same file: the same device and inode, so
// that hard links, symbolic links and spellings such as "./x" and "a/../x"
// are all caught.

#include <string>

#include "base/error.h"

namespace base {

// True when both names exist and are one file. A name that does not exist
// (yet) is never the same file as another.
bool IsSameFile(const std::string& first, const std::string& second);

// Fails with SameFile when writing `output` would overwrite `input`.
Status CheckOutputIsNotInput(const std::string& input, const std::string& output);

} // namespace base
