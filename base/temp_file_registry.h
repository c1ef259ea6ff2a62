#pragma once

// Named temporary files that a terminating signal removes.
//
// A file being written under a temporary name (an AtomicFile on a file
// system that cannot make unnamed files) is entered here while the name
// exists. When SIGINT, SIGTERM or SIGHUP would end the program, every
// entered file is removed first, and the signal then ends the program as it
// would have. A signal the program handles itself goes to its handler and
// removes nothing: the program goes on, and each writer finishes or
// abandons its own file. A signal the program ignores stays ignored.
// SIGKILL cannot be caught; that is why AtomicFile prefers an unnamed file.

#include <string>

namespace base {

// Enters the file `name` in the folder open as `folder_fd`, which stays
// open until the entry is forgotten. The first entry sets the handlers.
// Returns the entry, or -1 when the table is full or the name too long (the
// file is then not removed on a signal).
int RememberTemporary(int folder_fd, const std::string& name);

// Takes an entry out again (-1 is allowed and does nothing). Forget a file
// only once it is gone or renamed, so that no signal finds it unlisted.
void ForgetTemporary(int entry);

} // namespace base
