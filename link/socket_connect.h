#pragma once

// Connecting to the cartridge within the link's time-out: the name look-up
// and every connection attempt share one deadline, so that an unreachable
// host, a slow name service or a server whose queue is full never holds a
// program longer than the time-out. Internal to libcomms.

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace comms {

// A connected stream socket (non-blocking), or -1 with `error` set.
int ConnectTcp(const std::string& host, uint16_t port, uint32_t timeout_ms, std::string& error);
// A Unix socket is talked to only when its server runs as this user or as
// root: another user's server could show a card of theirs and take ours.
int ConnectUnix(const std::string& path, uint32_t timeout_ms, std::string& error);
// The same, trusting `user` (and root) in place of this user.
int ConnectUnixServedBy(const std::string& path, uid_t user, uint32_t timeout_ms, std::string& error);

} // namespace comms
