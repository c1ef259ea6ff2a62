// Unix sockets and other users: the tools talk only to a server run by the
// user (or root), and the default socket lives in a folder only the user
// can reach.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/port_settings.h"
#include "link/socket_connect.h"
#include "link/socket_path.h"

namespace {

// A user id that is neither root nor the one running the tests.
constexpr uid_t NOBODY = 65534;

class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/unix-socket-user-test-XXXXXX";
    if (mkdtemp(name)) m_path = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

int ListenAt(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A listening socket at `path` whose server runs as another user: as root,
// a child process that becomes NOBODY; otherwise a socket of our own, seen
// through the eyes of a user we are not (Trusting()).
class ForeignServer {
public:
  explicit ForeignServer(const std::string& path) {
    if (geteuid() != 0) {
      m_fd = ListenAt(path);
      return;
    }
    int ready[2];
    if (pipe(ready) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      close(ready[0]);
      const bool made = setgid(NOBODY) == 0 && setuid(NOBODY) == 0 && ListenAt(path) >= 0;
      const char byte = made ? 1 : 0;
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      close(ready[1]);
      pause(); // until killed
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    m_listening = m_child > 0 && read(ready[0], &byte, 1) == 1 && byte == 1;
    close(ready[0]);
  }
  ~ForeignServer() {
    if (m_fd >= 0) close(m_fd);
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      waitpid(m_child, nullptr, 0);
    }
  }
  bool Listening() const { return m_listening || m_fd >= 0; }
  // The user a client trusts, to whom this server is foreign.
  uid_t Trusting() const { return geteuid() == 0 ? 0 : geteuid() + 1; }

private:
  int m_fd = -1;
  pid_t m_child = -1;
  bool m_listening = false;
};

TEST(UnixSocketUser, OnlyAServerOfTheUserOrRootIsTalkedTo) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // Open to the other user, as a shared folder would be.
  ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
  {
    const std::string path = folder.Path() + "/own.sock";
    const int own = ListenAt(path);
    ASSERT_GE(own, 0);
    std::string error;
    const int fd = comms::ConnectUnix(path, 3000, error);
    EXPECT_GE(fd, 0) << error;
    if (fd >= 0) close(fd);
    close(own);
  }
  const std::string path = folder.Path() + "/foreign.sock";
  ForeignServer foreign(path);
  ASSERT_TRUE(foreign.Listening());
  std::string error;
  const int fd = comms::ConnectUnixServedBy(path, foreign.Trusting(), 3000, error);
  EXPECT_LT(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(error.rfind("cannot connect to " + path + ": the server there runs as user ", 0), 0u) << error;
  EXPECT_NE(error.find("not as you"), std::string::npos) << error;
}

TEST(UnixSocketUser, TheDefaultSocketLivesInAFolderOfTheUser) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = runtime ? std::optional<std::string>(runtime) : std::nullopt;
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = "/tmp/cartsim-" + std::to_string(getuid());
  EXPECT_EQ(comms::PortSettings::DefaultSocketPath(), folder + "/cartsim.sock");
  EXPECT_EQ(comms::PrivateSocketFolder(), folder);
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(comms::PortSettings::DefaultSocketPath(), "/run/user/1000/cartsim.sock");
  if (saved)
    setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(UnixSocketUser, APrivateFolderIsMadeOrCheckedAndNothingElseIsUsed) {
  struct Row {
    const char* name;
    void (*make)(const std::string& path); // what is there before
    const char* refusal;                   // nullptr: the folder may be used
  };
  const Row ROWS[] = {
      {"missing", [](const std::string&) {}, nullptr},
      {"private", [](const std::string& p) { mkdir(p.c_str(), 0700); }, nullptr},
      {"open to the group",
       [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0750);
       },
       "has mode 0750, it must be 0700"},
      {"open to everyone",
       [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 01777);
       },
       "has mode 1777, it must be 0700"},
      {"a link to a private folder",
       [](const std::string& p) {
         mkdir((p + ".target").c_str(), 0700);
         symlink((p + ".target").c_str(), p.c_str());
       },
       "is a symbolic link"},
      {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }, "is not a folder"},
      {"another user's",
       [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         if (chown(p.c_str(), NOBODY, NOBODY) != 0) return;
       },
       "belongs to user 65534, not to you"},
  };
  for (const Row& row : ROWS) {
    if (std::strcmp(row.name, "another user's") == 0 && geteuid() != 0)
      continue; // only root gives folders away
    TempFolder base;
    ASSERT_FALSE(base.Path().empty());
    const std::string folder = base.Path() + "/cartsim-test";
    row.make(folder);
    std::string error;
    const bool usable = comms::PreparePrivateFolder(folder, &error);
    EXPECT_EQ(usable, row.refusal == nullptr) << row.name << ": " << error;
    if (row.refusal) {
      EXPECT_EQ(error.rfind(folder + ": ", 0), 0u) << row.name << ": " << error;
      EXPECT_NE(error.find(row.refusal), std::string::npos) << row.name << ": " << error;
      continue;
    }
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0) << row.name;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << row.name;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << row.name;
    EXPECT_EQ(info.st_uid, geteuid()) << row.name;
  }
}

} // namespace
