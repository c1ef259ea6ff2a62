#pragma once

// Where the tools and cartsim meet on a Unix socket by default, and the
// private folder that keeps that meeting place from other users. Internal to
// libcomms and cartsim.

#include <string>

namespace comms {

// The folder of the default socket when there is no XDG_RUNTIME_DIR:
// /tmp/cartsim-UID, private to the user.
std::string PrivateSocketFolder();

// $XDG_RUNTIME_DIR/cartsim.sock (a folder the system keeps private to the
// user), or PrivateSocketFolder()/cartsim.sock without it.
std::string DefaultSocketPath();

// Makes `folder` (mode 0700) when it is missing, and checks that it is a
// private folder: a real folder, not a symbolic link, owned by this user and
// closed to everyone else. False with `error` saying why not.
bool PreparePrivateFolder(const std::string& folder, std::string* error);

} // namespace comms
