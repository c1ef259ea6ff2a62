#include "base/file_io.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Temporary = base::AtomicFile::Temporary;

constexpr uint8_t OLD_BYTES[] = {1, 2, 3};
constexpr uint8_t NEW_BYTES[] = {4, 5, 6, 7};

std::vector<uint8_t> Bytes(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Sets the umask for one scope.
class UmaskFor {
public:
  explicit UmaskFor(mode_t mask) : m_old(::umask(mask)) {}
  ~UmaskFor() { ::umask(m_old); }
  UmaskFor(const UmaskFor&) = delete;
  UmaskFor& operator=(const UmaskFor&) = delete;

private:
  mode_t m_old;
};

class FileIoTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("file_io_test_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
  }
  fs::path m_dir;
};

TEST_F(FileIoTest, CommitReplacesOldContent) {
  std::string path = (m_dir / "out.bin").string();
  const uint8_t old_bytes[] = {9, 9, 9, 9};
  ASSERT_TRUE(base::WriteFileAtomically(path, old_bytes));
  std::vector<uint8_t> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  base::AtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write(std::span(big).first(10)));
  ASSERT_TRUE(file.Write(std::span(big).subspan(10)));
  // Until the commit the old file is untouched.
  EXPECT_EQ(*base::ReadWholeFile(path, 100), std::vector<uint8_t>(old_bytes, old_bytes + 4));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(*base::ReadWholeFile(path, big.size()), big);
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, AbandonedWriteLeavesTargetAndNoTemporary) {
  std::string path = (m_dir / "keep.bin").string();
  const uint8_t old_bytes[] = {1, 2, 3};
  ASSERT_TRUE(base::WriteFileAtomically(path, old_bytes));
  {
    base::AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    const uint8_t junk[] = {7};
    ASSERT_TRUE(file.Write(junk));
  }
  EXPECT_EQ(*base::ReadWholeFile(path, 100), std::vector<uint8_t>(old_bytes, old_bytes + 3));
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, ErrorsAreReported) {
  const auto missing = base::ReadWholeFile((m_dir / "missing").string(), 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Failure().Code(), base::ErrorCode::NotFound);
  EXPECT_NE(missing.Failure().Message().find("cannot open"), std::string::npos);
  const uint8_t bytes[] = {1, 2, 3};
  std::string path = (m_dir / "three").string();
  ASSERT_TRUE(base::WriteFileAtomically(path, bytes));
  const auto large = base::ReadWholeFile(path, 2);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.Failure().Code(), base::ErrorCode::TooLarge);
  EXPECT_NE(large.Failure().Message().find("larger than 2"), std::string::npos);
  const base::Status no_folder = base::WriteFileAtomically((m_dir / "no_such_dir" / "x").string(), bytes);
  ASSERT_FALSE(no_folder);
  EXPECT_FALSE(no_folder.Failure().Message().empty());
}

TEST_F(FileIoTest, ReadsOnlyRegularFiles) {
  // A pipe without a writer: opening or reading it would wait for ever.
  const std::string pipe = (m_dir / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Row {
    std::string path;
    const char* found;
  } rows[] = {
      {pipe, "found a pipe (FIFO)"},
      {"/dev/zero", "found a character device"},
      {m_dir.string(), "found a folder"},
  };
  for (const Row& row : rows) {
    const auto read = base::ReadWholeFile(row.path, 1 << 20);
    ASSERT_FALSE(read) << row.path;
    EXPECT_EQ(read.Failure().Code(), base::ErrorCode::BadFormat) << row.path;
    EXPECT_EQ(read.Failure().Message(), row.path + ": expected a regular file, " + row.found);
  }
  // The limit itself is allowed, one byte more is not.
  const std::vector<uint8_t> bytes(100, 7);
  const std::string path = (m_dir / "hundred").string();
  ASSERT_TRUE(base::WriteFileAtomically(path, bytes));
  EXPECT_EQ(*base::ReadWholeFile(path, 100), bytes);
  const auto large = base::ReadWholeFile(path, 99);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.Failure().Code(), base::ErrorCode::TooLarge);
}

TEST_F(FileIoTest, ThroughALinkTheFileItLeadsToIsReplaced) {
  const uint8_t old_bytes[] = {1, 2};
  const uint8_t new_bytes[] = {3, 4, 5};
  fs::create_directories(m_dir / "saves");
  const fs::path save = m_dir / "saves" / "game.mxd";
  ASSERT_TRUE(base::WriteFileAtomically(save.string(), old_bytes));
  ::chmod(save.c_str(), 0640);
  // A relative link, and a link to that link: both are followed.
  fs::create_symlink("saves/game.mxd", m_dir / "link.mxd");
  fs::create_symlink(m_dir / "link.mxd", m_dir / "link2.mxd");
  for (const char* name : {"link.mxd", "link2.mxd"}) {
    ASSERT_TRUE(base::WriteFileAtomically((m_dir / name).string(), new_bytes)) << name;
    EXPECT_TRUE(fs::is_symlink(m_dir / name)) << name;
    EXPECT_EQ(*base::ReadWholeFile(save.string(), 10), std::vector<uint8_t>(new_bytes, new_bytes + 3));
    EXPECT_EQ(fs::status(save).permissions() & fs::perms::all, fs::perms(0640)) << name;
  }
  // A link to a file that does not exist yet makes it there.
  fs::create_symlink("saves/new.mxd", m_dir / "dangling.mxd");
  ASSERT_TRUE(base::WriteFileAtomically((m_dir / "dangling.mxd").string(), new_bytes));
  EXPECT_TRUE(fs::is_symlink(m_dir / "dangling.mxd"));
  EXPECT_EQ(*base::ReadWholeFile((m_dir / "saves" / "new.mxd").string(), 10),
            std::vector<uint8_t>(new_bytes, new_bytes + 3));
  // Links in a circle lead nowhere.
  fs::create_symlink("loop.b", m_dir / "loop.a");
  fs::create_symlink("loop.a", m_dir / "loop.b");
  const base::Status loop = base::WriteFileAtomically((m_dir / "loop.a").string(), new_bytes);
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.Failure().Code(), base::ErrorCode::Io);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "saves"), fs::directory_iterator()), 2)
      << "no temporary left";
}

TEST_F(FileIoTest, ReplacesOnlyARegularFile) {
  // What stands under the output's name is refused and left as it is: a
  // device is not turned into a file, a pipe is not written to.
  ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(m_dir / "folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (m_dir / "socket").string();
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  // A copy of /dev/null (only root may make one).
  const bool device = ::mknod((m_dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_symlink("pipe", m_dir / "link-to-pipe");
  struct Row {
    const char* name;
    const char* found;
  } rows[] = {
      {"pipe", "a pipe (FIFO)"},
      {"folder", "a folder"},
      {"socket", "a socket"},
      {"null", "a character device"},
      {"link-to-pipe", "a pipe (FIFO)"},
  };
  const size_t entries = FileCount();
  for (const Row& row : rows) {
    if (std::string(row.name) == "null" && !device) continue;
    const fs::path path = m_dir / row.name;
    const mode_t before = ModeOf(path);
    for (Temporary temporary : {Temporary::UnnamedWherePossible, Temporary::Named}) {
      base::AtomicFile file;
      const base::Status opened = file.Open(path.string(), temporary);
      ASSERT_FALSE(opened) << row.name;
      EXPECT_EQ(opened.Failure().Code(), base::ErrorCode::BadFormat) << row.name;
      EXPECT_EQ(opened.Failure().Message(), "cannot write " + path.string() +
                                                ": expected a regular file, found " + row.found +
                                                ", which is left as it is")
          << row.name;
      EXPECT_FALSE(base::WriteFileAtomically(path.string(), NEW_BYTES)) << row.name;
    }
    EXPECT_EQ(ModeOf(path), before) << row.name;
    EXPECT_EQ(FileCount(), entries) << row.name;
  }
}

TEST_F(FileIoTest, FollowsALinkOnlyWhereTheSystemWould) {
  // A link in a sticky folder that everyone may write to (such as /tmp) is
  // followed for its owner, or when the folder's owner owns it; one planted
  // there by another user is not.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t ME = 0;
  constexpr uid_t OTHER = 4242;
  struct Row {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  } rows[] = {
      {"another user's link in a shared folder", 01777, ME, OTHER, false},
      {"my link in a shared folder", 01777, ME, ME, true},
      {"the folder owner's link", 01777, OTHER, OTHER, true},
      {"another user's link, folder not sticky", 0777, ME, OTHER, true},
      {"another user's link, folder not writable by all", 01775, ME, OTHER, true},
  };
  int number = 0;
  for (const Row& row : rows) {
    const fs::path folder = m_dir / ("pub" + std::to_string(number));
    const fs::path target = m_dir / ("private" + std::to_string(number++));
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), row.folder_mode), 0) << row.name;
    ASSERT_EQ(::chown(folder.c_str(), row.folder_owner, 0), 0) << row.name;
    ASSERT_TRUE(base::WriteFileAtomically(target.string(), OLD_BYTES)) << row.name;
    ::chmod(target.c_str(), 0600);
    const fs::path link = folder / "out.mcr";
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), row.link_owner, 0), 0) << row.name;
    const base::Status written = base::WriteFileAtomically(link.string(), NEW_BYTES);
    EXPECT_EQ(written.Ok(), row.followed) << row.name;
    EXPECT_TRUE(fs::is_symlink(link)) << row.name;
    EXPECT_EQ(*base::ReadWholeFile(target.string(), 10), (row.followed ? Bytes(NEW_BYTES) : Bytes(OLD_BYTES)))
        << row.name;
    EXPECT_EQ(ModeOf(target) & 07777, 0600u) << row.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << row.name;
    if (!written) {
      EXPECT_EQ(written.Failure().Message(),
                "cannot write " + link.string() + ": the symbolic link " + link.string() +
                    " belongs to user 4242 in " + folder.string() +
                    "/, a sticky folder everyone may write to, and is followed there only for "
                    "its owner or the folder's (fs.protected_symlinks)")
          << row.name;
    }
  }
}

TEST_F(FileIoTest, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
  struct Row {
    mode_t umask;
    mode_t new_mode;
  } rows[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (Temporary temporary : {Temporary::UnnamedWherePossible, Temporary::Named}) {
    for (const Row& row : rows) {
      const std::string name =
          "mask" + std::to_string(row.umask) + "-" + std::to_string(static_cast<int>(temporary));
      const std::string path = (m_dir / name).string();
      UmaskFor mask(row.umask);
      base::AtomicFile file;
      ASSERT_TRUE(file.Open(path, temporary)) << name;
      ASSERT_TRUE(file.Write(NEW_BYTES)) << name;
      ASSERT_TRUE(file.Commit()) << name;
      EXPECT_EQ(ModeOf(path) & 07777, row.new_mode) << name;
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      ASSERT_TRUE(file.Open(path, temporary)) << name;
      ASSERT_TRUE(file.Write(OLD_BYTES)) << name;
      ASSERT_TRUE(file.Commit()) << name;
      EXPECT_EQ(ModeOf(path) & 07777, 0640u) << name;
      EXPECT_EQ(*base::ReadWholeFile(path, 10), Bytes(OLD_BYTES)) << name;
    }
  }
  EXPECT_EQ(FileCount(), 8u);
}

// Set by the handler of a test program that catches a signal itself and
// goes on (a handler reaches only static storage).
std::atomic<bool> g_caught{false};
void Catch(int) { g_caught = true; }

TEST_F(FileIoTest, AnInterruptedWriteLeavesNoFileBehind) {
  const int probe = ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system of " << m_dir << " cannot make unnamed files";
  ::close(probe);
  struct Row {
    const char* name;
    int signal_number;
    Temporary temporary;
    bool own_handler;   // the program catches the signal and goes on to commit
    size_t mid_entries; // what the folder shows while the write waits
  } rows[] = {
      {"KILL, unnamed", SIGKILL, Temporary::UnnamedWherePossible, false, 1},
      {"TERM, unnamed", SIGTERM, Temporary::UnnamedWherePossible, false, 1},
      {"TERM, named", SIGTERM, Temporary::Named, false, 2},
      {"INT, named", SIGINT, Temporary::Named, false, 2},
      {"HUP, named", SIGHUP, Temporary::Named, false, 2},
      {"TERM caught by the program, named", SIGTERM, Temporary::Named, true, 2},
  };
  const std::string path = (m_dir / "card.mcr").string();
  ASSERT_TRUE(base::WriteFileAtomically(path, OLD_BYTES));
  for (const Row& row : rows) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // As a program started from a shell that ignores nothing.
      for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction current {};
        ::sigaction(signal_number, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)
          std::signal(signal_number, SIG_DFL);
      }
      if (row.own_handler) std::signal(row.signal_number, Catch);
      base::AtomicFile file;
      if (!file.Open(path, row.temporary) || !file.Write(NEW_BYTES)) ::_exit(10);
      if (::write(ready[1], "r", 1) != 1) ::_exit(11);
      while (!g_caught) ::pause();
      ::_exit(file.Commit() ? 0 : 12);
    }
    ::close(ready[1]);
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1) << row.name;
    ::close(ready[0]);
    EXPECT_EQ(FileCount(), row.mid_entries) << row.name;
    ::kill(child, row.signal_number);
    int status = 0;
    // A hang guard only: the child ends at once.
    for (int tries = 0; tries < 2000 && ::waitpid(child, &status, WNOHANG) == 0; ++tries) ::usleep(10000);
    if (::waitpid(child, &status, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << row.name << ": the signal did not end the child";
    }
    if (row.own_handler) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name;
      EXPECT_EQ(*base::ReadWholeFile(path, 10), Bytes(NEW_BYTES)) << row.name;
      ASSERT_TRUE(base::WriteFileAtomically(path, OLD_BYTES));
    } else {
      // The signal ends the program as it would have.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal_number) << row.name;
      EXPECT_EQ(*base::ReadWholeFile(path, 10), Bytes(OLD_BYTES)) << row.name;
    }
    EXPECT_EQ(FileCount(), 1u) << row.name;
  }
}

} // namespace
