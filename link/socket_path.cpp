#include "link/socket_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace comms {

namespace {

// Longest path a Unix socket address holds (sun_path, with its NUL).
constexpr size_t MAX_SOCKET_PATH = 107;
constexpr char SOCKET_NAME[] = "/cartsim.sock";

} // namespace

std::string PrivateSocketFolder() { return "/tmp/cartsim-" + std::to_string(getuid()); }

std::string DefaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::strlen(runtime) + sizeof SOCKET_NAME - 1 <= MAX_SOCKET_PATH)
    return std::string(runtime) + SOCKET_NAME;
  return PrivateSocketFolder() + SOCKET_NAME;
}

bool PreparePrivateFolder(const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = folder + ": " + why;
    return false;
  };
  // Made with no access for others from the start; an umask can only take
  // more away, which the check below catches.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(std::string("cannot make the folder: ") + std::strerror(errno));
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return fail(std::strerror(errno));
  if (S_ISLNK(info.st_mode)) return fail("is a symbolic link, not a private folder; remove it");
  if (!S_ISDIR(info.st_mode)) return fail("is not a folder; remove it");
  if (info.st_uid != geteuid())
    return fail("belongs to user " + std::to_string(info.st_uid) + ", not to you; remove it");
  if ((info.st_mode & 0077) != 0 || (info.st_mode & 0700) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return fail(std::string("has mode ") + mode + ", it must be 0700 (open to you alone)");
  }
  return true;
}

} // namespace comms
