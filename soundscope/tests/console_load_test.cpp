/*
 * Runs LoadFromConsole against simulated consoles and checks the sound memory it hands back, or
 * the error it ends with. The first two tests get their link from a Rig; the last one starts the
 * cartsim program as a child process and sets up a LinkRecord itself. A loaded image is compared
 * with the bytes the simulator was given and then passed to ScanSamples, and for the demo image to
 * DecodeSample too, so the sample offsets are checked along with the raw bytes.
 */
#include "soundscope/core/console_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cartsim/sound_memory.h"
#include "link/tests/link_rig.h"
#include "soundscope/core/messages.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/tests/sound_image.h"

namespace soundscope {
namespace {

using linktest::Rig;
using linktest::Way;

TEST(LoadFromConsole, BuiltInCartridgeGivesTheDemoSamples) {
  for (Way way : {Way::BuiltIn, Way::Unix}) {
    Rig rig(way);
    ASSERT_TRUE(rig.ok) << linktest::WayName(way);
    int transfers = 0;
    base::Result<std::vector<uint8_t>> memory = LoadFromConsole(rig.link, [&] { ++transfers; });
    ASSERT_TRUE(memory.Ok()) << memory.Failure().Message();
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(rig.link.progress_done.load(), SOUND_MEMORY_BYTES);

    std::vector<cartsim::DemoSample> demo;
    // This call also fills `demo`, which the offset list and the decoding loop below depend on. It
    // builds the image afresh, so the comparison holds only while the demo memory comes out the
    // same on each call.
    EXPECT_EQ(*memory, cartsim::MakeDemoSoundMemory(&demo));
    std::vector<uint32_t> expected;
    for (const auto& sample : demo) expected.push_back(sample.offset);
    ASSERT_EQ(ScanSamples(*memory), expected);
    // The looped demo samples loop from their first block, the others play once.
    std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
    for (const auto& sample : demo) {
      const DecodedSample decoded = DecodeSample(*memory, sample.offset, pcm);
      // Each 16-byte block decodes to 28 values, so a sample of 10 blocks must give 280.
      EXPECT_EQ(decoded.samples, sample.blocks * 28u);
      EXPECT_EQ(decoded.loop_start.has_value(), sample.looped);
      if (sample.looped) {
        EXPECT_EQ(*decoded.loop_start, 0u);
      }
    }
    // The link is free for the next command: the service was left.
    EXPECT_TRUE(LoadFromConsole(rig.link).Ok());
  }
}

TEST(LoadFromConsole, FaultsEndTheLoadWithTheirReason) {
  struct Row {
    const char* name;
    cartsim::ConsoleOptions options;
    base::ErrorCode code;
    // An empty message means the row checks only the error code, not the text.
    std::string_view message;
    bool transfer_started;
  };
  std::vector<Row> rows;
  {
    cartsim::ConsoleOptions o;
    o.version = 0x34;
    rows.push_back({"version 0x34", o, base::ErrorCode::Unsupported, messages::OLD_FIRMWARE, false});
  }
  {
    cartsim::ConsoleOptions o;
    o.service_states[SOUND_SERVICE] = cartsim::ServiceState::Refused;
    rows.push_back({"service refused", o, base::ErrorCode::Refused, messages::SERVICE_REFUSED, false});
  }
  {
    cartsim::ConsoleOptions o;
    o.service_states[SOUND_SERVICE] = cartsim::ServiceState::Unavailable;
    rows.push_back({"service unavailable", o, base::ErrorCode::Link, "", false});
  }
  {
    cartsim::ConsoleOptions o;
    // The drop comes late enough for the transfer to have begun, so this is the one row that
    // expects the callback to have run before the failure.
    o.faults.drop_after = 100000;
    rows.push_back({"dropped mid-transfer", o, base::ErrorCode::Link, "", true});
  }
  {
    cartsim::ConsoleOptions o;
    o.faults.no_answer = true;
    rows.push_back({"no answer", o, base::ErrorCode::Link, "", false});
  }
  for (const Row& row : rows) {
    // A new rig for each row keeps one row's fault out of the next.
    Rig rig(Way::Unix, row.options, 300);
    bool started = false;
    base::Result<std::vector<uint8_t>> memory = LoadFromConsole(rig.link, [&] { started = true; });
    ASSERT_FALSE(memory.Ok()) << row.name;
    EXPECT_EQ(memory.Failure().Code(), row.code) << row.name;
    if (!row.message.empty()) {
      EXPECT_EQ(memory.Failure().Message(), row.message) << row.name;
    }
    EXPECT_EQ(started, row.transfer_started) << row.name;
  }
}

// The cartsim program, given an SBD file, serves it over a Unix socket.
TEST(LoadFromConsole, EndToEndAgainstTheCartsimProgram) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("soundscope_e2e_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::SoundImage image;
  // The list holds one flag byte per block: 6 opens the loop, 3 ends the sample. Its eight blocks
  // fill 0x9000 to 0x907F.
  image.Sample(0x1000, 9).Sample(0x5550, 12).Blocks(0x9000, {6, 2, 2, 2, 2, 2, 2, 3});
  const fs::path sbd = dir / "mem.sbd";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the child process opens it.
  std::ofstream(sbd, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.Bytes().data()),
             static_cast<std::streamsize>(image.Bytes().size()));
  const std::string socket = (dir / "cs.sock").string();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not return into the test runner: if execl fails, _exit leaves at once without
  // running the parent's exit handlers or flushing its copied buffers.
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::execl(CARTSIM_BINARY, CARTSIM_BINARY, "--unix-only", socket.c_str(), "--sound", sbd.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits at most 500 * 10 ms = 5 s for the socket file. If it does not appear, the test goes on
  // and the checks below fail.
  for (int i = 0; i < 500 && !fs::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  comms::LinkRecord link;
  comms::PortSettings settings;
  settings.transport = comms::Transport::Unix;
  settings.socket_path = socket;
  comms::UsePortSettings(link, settings);
  // EXPECT rather than ASSERT, because returning here would leave the child running and the folder
  // in place. The load's own result is asserted only after the cleanup.
  EXPECT_TRUE(comms::SetCommsPort(link));
  base::Result<std::vector<uint8_t>> memory = LoadFromConsole(link);
  comms::RestoreCommsPort(link);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::remove_all(dir);

  ASSERT_TRUE(memory.Ok()) << memory.Failure().Message();
  EXPECT_EQ(*memory, image.Bytes());
  EXPECT_EQ(ScanSamples(*memory), (std::vector<uint32_t>{0x1000, 0x5550, 0x9000}));
}

} // namespace
} // namespace soundscope
