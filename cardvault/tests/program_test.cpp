// The real cardvault program, offscreen, against a cartsim server on
// loopback TCP holding a real card: it must connect through the port
// settings, list the card with its icons and then poll it every second.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "cardvault/tests/session_rig.h"
#include "cartsim/card/card_service.h"
#include "cartsim/default_console.h"
#include "cartsim/server.h"

extern char** environ;

namespace cardvault {
namespace {

// The card service with every command code it runs written down.
class RecordingService final : public cartsim::Service {
public:
  explicit RecordingService(std::unique_ptr<cartsim::CardService> inner) : m_inner(std::move(inner)) {}
  // The code is noted before the inner service runs it, so a command that fails or is still going
  // counts as well.
  void Run(uint8_t code, cartsim::FirmwarePort& port) override {
    m_codes.push_back(code);
    m_inner->Run(code, port);
  }
  void Select() override { m_codes.push_back(0x01); }
  // Console locked.
  const std::vector<uint8_t>& Codes() const { return m_codes; }

private:
  std::unique_ptr<cartsim::CardService> m_inner;
  std::vector<uint8_t> m_codes;
};

TEST(CardvaultProgram, ListsARealCardOverTcpAndPolls) {
  cartsim::ConsoleOptions options;
  options.pocketstation_slot.reset();
  auto built = cartsim::BuildDefaultConsole(options);
  ASSERT_TRUE(built) << built.Failure().Message();
  auto console = std::move(*built);
  cartsim::CardServiceOptions cards;
  cards.in_memory = true;
  cards.slots[0].image_path = test::RealCard("m1-japanese.mcd");
  auto service = cartsim::CardService::Create(*console, cards);
  ASSERT_TRUE(service) << service.Failure().Message();
  auto recorder = std::make_unique<RecordingService>(std::move(*service));
  // The pointer is taken before the move: from Install on the console owns the recorder, and the
  // test reads its list through this pointer.
  RecordingService* codes = recorder.get();
  console->Install(cartsim::SERVICE_CARD, std::move(recorder));

  cartsim::Server server(*console);
  std::string error;
  // Port 0 lets the system choose a free port; BoundTcpPort then gives the number for the settings
  // file.
  ASSERT_TRUE(server.ListenTcp("127.0.0.1", 0, &error)) << error;
  std::thread serving([&] { server.Run(); });

  test::TempFolder folder;
  std::filesystem::create_directories(folder.Path("consolesuite"));
  // The temporary stream closes at the end of the statement, so the settings are written out
  // before the program starts.
  std::ofstream(folder.Path("consolesuite/comms.conf"))
      << "transport=tcp\nhost=127.0.0.1\nport=" << server.BoundTcpPort() << "\ntimeout=3000\n";

  std::vector<std::string> env_text = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + folder.Path(""),
                                       "XDG_DATA_HOME=" + folder.Path("data"), "HOME=" + folder.Path("")};
  // The rest of the environment is passed on without the four names set above, since a name given
  // twice leaves open which value the program reads.
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
        entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0)
      env_text.push_back(entry);
  }
  std::vector<char*> env;
  // Pointers are taken once env_text has stopped growing; a later push_back could move the strings
  // and leave them dangling.
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string program = CARDVAULT_BINARY;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()), 0);

  // Select, card status, directory, PocketStation flag, ten icons, the
  // other slot's card status and directory (for copies), then a card change
  // poll a second later.
  std::vector<uint8_t> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      // The server thread adds to the list with the console locked, so the list is copied under
      // the same mutex and searched after it is released.
      std::lock_guard lock(console->Mutex());
      seen = codes->Codes();
    }
    if (std::count(seen.begin(), seen.end(), 0x13) >= 1) break;
    int status = 0;
    // waitpid gives 0 while the program runs. Once it has ended it is reaped here and pid becomes
    // 0, so the check below fails before kill could signal the test's own process group.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(pid, 0) << "cardvault ended on its own";
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  server.Stop();
  serving.join();

  // 4 + 10 + 3 = 17 codes, compared with the first 17 seen, because further polls may follow
  // before the program is stopped.
  std::vector<uint8_t> expected = {0x01, 0x11, 0x1C, 0x1F};
  expected.insert(expected.end(), 10, 0x14);
  expected.insert(expected.end(), {0x11, 0x1C, 0x13});
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "cardvault did not run until stopped";
}

} // namespace
} // namespace cardvault
