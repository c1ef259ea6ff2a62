// libcomms against the simulated cartridge, over every transport: each
// command of the firmware, frame grabber and sound memory services, and the
// ways a link fails (time-out, cancel, drop, refusal).

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "cartsim/frame_service.h"
#include "cartsim/sound_memory.h"
#include "link/tests/link_rig.h"
#include "link/tests/test_services.h"

namespace {

using comms::LinkFailure;
using linktest::Rig;
using linktest::Way;

struct Selection {
  std::optional<uint8_t> answer;
  std::optional<uint8_t> reply;
};

Selection Select(comms::LinkRecord& link, uint8_t service) {
  Selection s;
  if (!comms::SendMarvexComm(link, 0x01)) return s;
  s.answer = comms::SendByte(link, service);
  if (s.answer) s.reply = comms::RecByte(link);
  return s;
}

std::shared_ptr<cartsim::Console> WithTestService(Rig& rig) {
  std::lock_guard lock(rig.console->Mutex());
  rig.console->Install(linktest::SERVICE_TEST, std::make_unique<linktest::TestService>());
  return rig.console;
}

// The record's time-out while a refusal is expected: a refusal sends
// nothing, so the wait only has to outlast what a working answer would take.
constexpr uint32_t REFUSAL_WAIT_MS = 100;

class LinkTest : public ::testing::TestWithParam<Way> {};

TEST_P(LinkTest, VersionQueryAndServiceSelection) {
  Rig rig(GetParam());
  ASSERT_TRUE(rig.ok);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::RecWord(rig.link), cartsim::DEFAULT_FIRMWARE_VERSION);

  struct Row {
    const char* name;
    uint8_t service;
    cartsim::ServiceState state;
    uint8_t answer;
    uint8_t reply;
  };
  constexpr Row ROWS[] = {
      {"sound memory", 6, cartsim::ServiceState::Available, 0, 0},
      {"frame grabber", 2, cartsim::ServiceState::Available, 0, 0},
      {"not installed", 9, cartsim::ServiceState::Available, 1, 1},
      {"unavailable", 6, cartsim::ServiceState::Unavailable, 1, 1},
      {"refused", 2, cartsim::ServiceState::Refused, 0, 1},
  };
  for (const Row& row : ROWS) {
    {
      std::lock_guard lock(rig.console->Mutex());
      rig.console->SetServiceState(row.service, row.state);
    }
    const Selection s = Select(rig.link, row.service);
    EXPECT_EQ(s.answer, row.answer) << row.name;
    EXPECT_EQ(s.reply, row.reply) << row.name;
    EXPECT_TRUE(comms::SendMarvexComm(rig.link, 0x02)) << row.name;
    std::lock_guard lock(rig.console->Mutex());
    rig.console->SetServiceState(row.service, cartsim::ServiceState::Available);
  }

  // An old firmware says so; the programs decide what that means.
  {
    std::lock_guard lock(rig.console->Mutex());
    rig.console->version = 0x34;
  }
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::RecWord(rig.link), 0x34);
}

TEST_P(LinkTest, DisplayModeQuery) {
  struct Row {
    const char* name;
    cartsim::FrameDepth depth;
    bool huge;
    uint8_t reply[10];
  };
  const Row ROWS[] = {
      {"15-bit test pattern", cartsim::FrameDepth::Bits15, false, {0, 0, 0, 0, 0x01, 0x40, 0, 0xF0, 0, 0}},
      {"24-bit test pattern", cartsim::FrameDepth::Bits24, false, {0, 0, 0, 0, 0x01, 0x40, 0, 0xF0, 0, 1}},
      {"huge display fault", cartsim::FrameDepth::Bits15, true, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1}},
  };
  for (const Row& row : ROWS) {
    cartsim::ConsoleOptions options;
    options.frame_depth = row.depth;
    options.faults.huge_display = row.huge;
    Rig rig(GetParam(), options);
    const Selection s = Select(rig.link, 2);
    ASSERT_EQ(s.reply, 0) << row.name;
    ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x13)) << row.name;
    uint8_t reply[10] = {};
    ASSERT_TRUE(comms::RecBlock(rig.link, reply)) << row.name;
    EXPECT_EQ(0, std::memcmp(reply, row.reply, 10)) << row.name;
  }
}

TEST_P(LinkTest, ReadFrameBufferArea) {
  for (auto depth : {cartsim::FrameDepth::Bits15, cartsim::FrameDepth::Bits24}) {
    cartsim::ConsoleOptions options;
    options.frame_depth = depth;
    Rig rig(GetParam(), options);
    auto& frame = static_cast<cartsim::FrameService*>(rig.console->Find(2))->Frame();
    ASSERT_EQ(Select(rig.link, 2).reply, 0);

    struct Row {
      const char* name;
      uint16_t x, y, width, height;
    };
    constexpr Row ROWS[] = {
        {"top-left marker", 4, 4, 3, 2},
        {"whole test pattern line", 0, 0, 480, 1},
        {"wraps at the right edge", 1022, 10, 4, 2},
        {"wraps at the bottom", 0, 511, 2, 2},
        {"nothing asked", 0, 0, 0, 5},
    };
    for (const Row& row : ROWS) {
      ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x11)) << row.name;
      uint8_t request[8];
      base::StoreU16BE(&request[0], row.x);
      base::StoreU16BE(&request[2], row.y);
      base::StoreU16BE(&request[4], row.width);
      base::StoreU16BE(&request[6], row.height);
      ASSERT_TRUE(comms::SendBlock(rig.link, request)) << row.name;
      std::vector<uint8_t> got(size_t{row.width} * row.height * 2);
      ASSERT_TRUE(comms::RecBlock(rig.link, got)) << row.name;
      for (int line = 0; line < row.height; ++line)
        for (int i = 0; i < row.width; ++i)
          ASSERT_EQ(base::LoadU16LE(&got[(line * row.width + i) * 2]),
                    frame.At((row.x + i) % 1024, (row.y + line) % 512))
              << row.name << " word " << i << " line " << line;
    }
    // In 15 bits the marker is pure red; in 24 bits its first pixel's bytes are FF 00 00.
    ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x11));
    const uint8_t marker[8] = {
        0, depth == cartsim::FrameDepth::Bits15 ? uint8_t{4} : uint8_t{6}, 0, 4, 0, 2, 0, 1};
    ASSERT_TRUE(comms::SendBlock(rig.link, marker));
    uint8_t pixel[4];
    ASSERT_TRUE(comms::RecBlock(rig.link, pixel));
    if (depth == cartsim::FrameDepth::Bits15) {
      EXPECT_EQ(base::LoadU16LE(pixel), 0x001F);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), (std::vector<uint8_t>{0xFF, 0, 0}));
    }

    // A rectangle wider than a row of 1024 24-bit pixels is refused: nothing comes.
    ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x11));
    const uint8_t too_wide[8] = {0, 0, 0, 0, 0x06, 0x01, 0, 1};
    ASSERT_TRUE(comms::SendBlock(rig.link, too_wide));
    std::vector<uint8_t> buffer(1537 * 2);
    rig.link.timeout = REFUSAL_WAIT_MS; // a refusal sends nothing: no need to wait long
    EXPECT_FALSE(comms::RecBlock(rig.link, buffer));
    EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::TimedOut);
  }
}

TEST_P(LinkTest, ReadSoundMemory) {
  Rig rig(GetParam());
  ASSERT_EQ(Select(rig.link, 6).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0x80000));
  std::vector<uint8_t> memory(0x80000);
  ASSERT_TRUE(comms::RecBlock(rig.link, memory));
  EXPECT_EQ(rig.link.progress_total, 0x80000u);
  EXPECT_EQ(rig.link.progress_done, 0x80000u);
  EXPECT_EQ(comms::RecByte(rig.link), 0);
  EXPECT_TRUE(memory == cartsim::MakeDemoSoundMemory());
  EXPECT_TRUE(comms::SendMarvexComm(rig.link, 0x02));

  // Some of it, then a range past the end, which is refused.
  ASSERT_EQ(Select(rig.link, 6).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0x1010));
  ASSERT_TRUE(comms::SendDWord(rig.link, 32));
  uint8_t part[32];
  ASSERT_TRUE(comms::RecBlock(rig.link, part));
  EXPECT_EQ(0, std::memcmp(part, &memory[0x1010], 32));
  EXPECT_EQ(comms::RecByte(rig.link), 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0x7FFF0));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0x20));
  rig.link.timeout = REFUSAL_WAIT_MS;
  EXPECT_FALSE(comms::RecBlock(rig.link, part));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::TimedOut);
}

TEST_P(LinkTest, AnswersAndBlockChecksum) {
  Rig rig(GetParam());
  WithTestService(rig);
  ASSERT_EQ(Select(rig.link, linktest::SERVICE_TEST).reply, 0);

  // The routine answers the first byte itself; the second is answered with 0.
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x13));
  EXPECT_EQ(comms::SendByte(rig.link, 0x12), 0xED);
  EXPECT_EQ(comms::SendByte(rig.link, 0x5A), 0);
  EXPECT_EQ(comms::RecByte(rig.link), 0x5A);

  // A block larger than one piece, its checksum, and a wrong checksum.
  std::vector<uint8_t> block(40000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  for (int wrong = 0; wrong < 2; ++wrong) {
    ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x11));
    ASSERT_TRUE(comms::SendWord(rig.link, static_cast<uint16_t>(block.size())));
    rig.link.checksum = 0;
    ASSERT_TRUE(comms::SendBlock(rig.link, block));
    EXPECT_EQ(rig.link.progress_done, block.size());
    ASSERT_TRUE(comms::SendWord(rig.link, static_cast<uint16_t>(rig.link.checksum + wrong)));
    EXPECT_EQ(comms::RecWord(rig.link), wrong ? 0x8000 : 0) << "wrong=" << wrong;
  }
}

TEST_P(LinkTest, NoAnswerTimesOutAndRecovers) {
  cartsim::ConsoleOptions options;
  options.faults.no_answer = true;
  Rig rig(GetParam(), options, 150);
  EXPECT_FALSE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::TimedOut);
  EXPECT_FALSE(comms::RecWord(rig.link));
  {
    std::lock_guard lock(rig.console->Mutex());
    rig.console->faults.no_answer = false;
  }
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::RecWord(rig.link), cartsim::DEFAULT_FIRMWARE_VERSION);
  // A reply the command never sends ends in the time-out too.
  EXPECT_FALSE(comms::RecWord(rig.link));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::TimedOut);
}

TEST_P(LinkTest, CancelEndsABlockTransferUnderWay) {
  // The cartridge sends half the block and stalls; only the cancel ends the
  // wait (the time-out is a minute).
  Rig rig(GetParam(), {}, 60000);
  WithTestService(rig);
  ASSERT_EQ(Select(rig.link, linktest::SERVICE_TEST).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x12));
  constexpr uint32_t SIZE = 200000;
  ASSERT_TRUE(comms::SendDWord(rig.link, SIZE));
  std::thread canceller([&] {
    for (int i = 0; i < 2000 && rig.link.progress_done < SIZE / 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.link.cancel[1] = 1;
  });
  std::vector<uint8_t> buffer(SIZE);
  EXPECT_FALSE(comms::RecBlock(rig.link, buffer));
  canceller.join();
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::Cancelled);
  EXPECT_EQ(rig.link.progress_done, SIZE / 2);
  EXPECT_EQ(buffer[SIZE / 2 - 1], static_cast<uint8_t>(SIZE / 2 - 1));

  // The next command starts clean, cancel flags cleared.
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(rig.link.cancel[1], 0);
  EXPECT_EQ(comms::RecWord(rig.link), cartsim::DEFAULT_FIRMWARE_VERSION);

  // A flag set before the block fails it at once.
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  rig.link.cancel[0] = 1;
  EXPECT_FALSE(comms::SendBlock(rig.link, buffer));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::Cancelled);
  EXPECT_EQ(rig.link.progress_done, 0u);
}

TEST_P(LinkTest, ProgressMovesInPiecesOnASlowLink) {
  cartsim::ConsoleOptions options;
  options.faults.bytes_per_second = 400000;
  Rig rig(GetParam(), options);
  ASSERT_EQ(Select(rig.link, 6).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0));
  constexpr uint32_t SIZE = 65536;
  ASSERT_TRUE(comms::SendDWord(rig.link, SIZE));
  std::atomic<bool> done{false};
  std::vector<uint32_t> seen;
  std::thread watcher([&] {
    while (!done) {
      const uint32_t now = rig.link.progress_done;
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  std::vector<uint8_t> buffer(SIZE);
  EXPECT_TRUE(comms::RecBlock(rig.link, buffer));
  done = true;
  watcher.join();
  EXPECT_EQ(rig.link.progress_total, SIZE);
  EXPECT_EQ(rig.link.progress_done, SIZE);
  // Every value the progress bar saw lies on a piece boundary, and it saw
  // some between the start and the end.
  size_t between = 0;
  for (uint32_t v : seen) {
    EXPECT_EQ(v % 16384, 0u) << v;
    between += v > 0 && v < SIZE;
  }
  EXPECT_GE(between, 1u);
}

TEST_P(LinkTest, StalledTransferTimesOut) {
  Rig rig(GetParam(), {}, 150);
  WithTestService(rig);
  ASSERT_EQ(Select(rig.link, linktest::SERVICE_TEST).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x12));
  ASSERT_TRUE(comms::SendDWord(rig.link, 4096));
  std::vector<uint8_t> buffer(4096);
  EXPECT_FALSE(comms::RecBlock(rig.link, buffer));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::TimedOut);
  EXPECT_EQ(rig.link.progress_done, 2048u);
}

TEST_P(LinkTest, DroppedConnectionFailsTheCallAndTheNextCommandReconnects) {
  cartsim::ConsoleOptions options;
  options.faults.drop_after = 100000;
  Rig rig(GetParam(), options);
  ASSERT_EQ(Select(rig.link, 6).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x1E));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0));
  ASSERT_TRUE(comms::SendDWord(rig.link, 0x80000));
  std::vector<uint8_t> memory(0x80000);
  EXPECT_FALSE(comms::RecBlock(rig.link, memory));
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::Dropped);
  EXPECT_LT(rig.link.progress_done, 100000u);
  EXPECT_FALSE(comms::RecByte(rig.link)); // the rest of the command fails too

  {
    std::lock_guard lock(rig.console->Mutex());
    rig.console->faults.drop_after = 0;
  }
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::RecWord(rig.link), cartsim::DEFAULT_FIRMWARE_VERSION);

  if (!rig.HasServer()) return;
  // The cartridge's end goes away while the link is idle: the next command
  // still gets through on a new connection.
  rig.Drop();
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x0F));
  EXPECT_EQ(comms::RecWord(rig.link), cartsim::DEFAULT_FIRMWARE_VERSION);
  // ... and while a transfer waits, which fails.
  WithTestService(rig);
  ASSERT_EQ(Select(rig.link, linktest::SERVICE_TEST).reply, 0);
  ASSERT_TRUE(comms::SendMarvexComm(rig.link, 0x12));
  ASSERT_TRUE(comms::SendDWord(rig.link, 4096));
  std::thread dropper([&] {
    for (int i = 0; i < 2000 && rig.link.progress_done < 2048; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.Drop();
  });
  EXPECT_FALSE(comms::RecBlock(rig.link, std::span(memory).first(4096)));
  dropper.join();
  EXPECT_EQ(comms::LastFailure(rig.link), LinkFailure::Dropped);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkTest, ::testing::Values(Way::BuiltIn, Way::Tcp, Way::Unix),
                         [](const auto& info) { return std::string(linktest::WayName(info.param)); });

} // namespace
