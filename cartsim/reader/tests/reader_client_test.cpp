#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "base/card_geometry.h"
#include "cardreader/reader_card.h"
#include "cardreader/reader_client.h"
#include "cartsim/reader/reader_simulator.h"

namespace {

using namespace std::chrono_literals;
using cardreader::ReaderCard;
using cardreader::ReaderClient;
using cardreader::ReaderTimeouts;
using cartsim::ReaderFaults;
using cartsim::ReaderSimulator;

std::vector<uint8_t> PatternImage() {
  std::vector<uint8_t> image(base::CARD_SIZE);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 128);
  return image;
}

// Short time-outs: a failure must come well before the test's own guard.
ReaderTimeouts Quick() {
  ReaderTimeouts t;
  t.start_up = 600ms;
  t.identify_try = 100ms;
  t.byte = 200ms;
  return t;
}

// The simulator serving on its own thread for the life of the fixture.
class Served {
public:
  explicit Served(ReaderFaults faults = {}, std::vector<uint8_t> image = PatternImage()) {
    auto created = ReaderSimulator::Create(std::move(image), faults);
    EXPECT_TRUE(created.Ok());
    m_sim = std::move(*created);
    m_thread = std::thread([this] { m_sim->Serve(); });
  }
  ~Served() { Finish(); }
  // Stops serving; the image can be read after.
  const std::vector<uint8_t>& Finish() {
    if (m_thread.joinable()) {
      m_sim->Stop();
      m_thread.join();
    }
    return m_sim->Image();
  }
  const std::string& Path() const { return m_sim->Path(); }

private:
  std::unique_ptr<ReaderSimulator> m_sim;
  std::thread m_thread;
};

std::span<const uint8_t, 128> FrameOf(const std::vector<uint8_t>& image, size_t frame) {
  return std::span<const uint8_t>(image).subspan(frame * 128).first<128>();
}

ReaderFaults AsDexDrive(ReaderFaults faults = {}) {
  faults.dexdrive = true;
  return faults;
}

// Both kinds of reader, found by asking: the open reader answers identify,
// the DexDrive its start-up at its own speed.
struct Kind {
  const char* name;
  ReaderFaults faults;
  const char* description;
};
const Kind KINDS[] = {
    {"open reader", {}, "card reader, firmware 0.7"},
    {"DexDrive", AsDexDrive(), "DexDrive, firmware 1.12"},
};

TEST(ReaderClient, IdentifiesTheReaderAndReadsFrames) {
  for (const Kind& kind : KINDS) {
    Served served(kind.faults);
    auto client = ReaderClient::Connect(served.Path(), Quick());
    ASSERT_TRUE(client.Ok()) << kind.name << ": " << client.Failure().Message();
    EXPECT_EQ(client->Description(), kind.description);
    const auto image = PatternImage();
    for (uint16_t frame : {0, 1, 63, 64, 255, 256, 1023}) {
      auto got = client->ReadFrame(frame);
      ASSERT_TRUE(got.Ok()) << kind.name << ": frame " << frame << ": " << got.Failure().Message();
      EXPECT_TRUE(std::equal(got->begin(), got->end(), FrameOf(image, frame).begin()))
          << kind.name << ": frame " << frame;
    }
  }
}

TEST(ReaderCard, DumpReadsEveryFrameOnceAndWritesGoThroughWithReadBack) {
  for (const Kind& kind : KINDS) {
    Served served(kind.faults);
    auto client = ReaderClient::Connect(served.Path(), Quick());
    ASSERT_TRUE(client.Ok()) << kind.name << ": " << client.Failure().Message();
    ReaderCard card(std::move(*client));
    ASSERT_TRUE(card.ReadFrame(5).Ok()) << kind.name;
    size_t last_progress = 0;
    auto dump = card.Dump([&](size_t done, size_t) { last_progress = done; });
    ASSERT_TRUE(dump.Ok()) << kind.name << ": " << dump.Failure().Message();
    EXPECT_EQ(*dump, PatternImage()) << kind.name;
    EXPECT_EQ(card.Client().FramesRead(), base::CARD_FRAMES) << kind.name << ": frame 5 came from the cache";
    EXPECT_EQ(last_progress, base::CARD_FRAMES) << kind.name;
    ASSERT_TRUE(card.Dump().Ok()) << kind.name;
    EXPECT_EQ(card.Client().FramesRead(), base::CARD_FRAMES) << kind.name << ": a second dump reads nothing";

    auto changed = *dump;
    changed[3 * 128 + 9] ^= 0xFF;
    changed[700 * 128] ^= 0x01;
    changed[0x1FF * 128 + 5] ^= 0x80; // both frame bytes, reversed, count
    const auto written = card.WriteChanged(changed);
    ASSERT_TRUE(written.Ok()) << kind.name << ": " << written.Failure().Message();
    EXPECT_EQ(card.Client().FramesWritten(), 3u) << kind.name;
    EXPECT_EQ(served.Finish(), changed) << kind.name;
  }
}

// A wrong or missing answer fails with the device and the frame named,
// empties the cache, and comes back within the time-outs.
TEST(ReaderCard, FaultsFailTheFrameWithTheDeviceNamed) {
  struct Row {
    const char* name;
    ReaderFaults faults;
    bool write;
    const char* says;
  };
  ReaderFaults checksum;
  checksum.bad_checksum_frame = 17;
  ReaderFaults sector;
  sector.bad_sector_frame = 17;
  ReaderFaults unwritable;
  unwritable.unwritable_frame = 17;
  ReaderFaults silent;
  silent.silent_after = 6 + 1 + 16 * 130 + 50; // identify, version, 16 frames, then a part of frame 16
  ReaderFaults dex_silent = AsDexDrive();
  dex_silent.silent_after = 9 + 4 + 16 * 133 + 50; // identity, wake, 16 frames, then a part of frame 16
  const Row rows[] = {
      {"wrong checksum", checksum, false, "frame 17: wrong checksum"},
      {"bad sector on read", sector, false, "frame 17: bad sector"},
      {"bad sector on write", sector, true, "frame 17: bad sector"},
      {"write not kept", unwritable, true, "frame 17 does not read back as written"},
      {"stops in the middle", silent, false, "frame 16: no answer (time-out after"},
      {"DexDrive: wrong checksum", AsDexDrive(checksum), false, "frame 17: wrong checksum"},
      {"DexDrive: no card on read", AsDexDrive(sector), false, "frame 17: no card in the DexDrive"},
      {"DexDrive: write refused", AsDexDrive(sector), true, "frame 17: the DexDrive refused it"},
      {"DexDrive: write not kept", AsDexDrive(unwritable), true, "frame 17 does not read back as written"},
      {"DexDrive: stops in the middle", dex_silent, false, "frame 16: no answer (time-out after"},
  };
  for (const Row& row : rows) {
    Served served(row.faults);
    auto client = ReaderClient::Connect(served.Path(), Quick());
    ASSERT_TRUE(client.Ok()) << row.name << ": " << client.Failure().Message();
    ReaderCard card(std::move(*client));
    for (uint16_t frame = 0; frame < 16; ++frame) ASSERT_TRUE(card.ReadFrame(frame).Ok()) << row.name;
    base::Status status;
    if (row.write) {
      std::array<uint8_t, 128> data{};
      data.fill(0x33);
      status = card.WriteFrame(17, data);
    } else {
      auto again = card.ReadFrame(row.faults.silent_after ? 16 : 17);
      status = again.Ok() ? base::Status() : base::Status(again.Failure());
    }
    ASSERT_FALSE(status.Ok()) << row.name;
    EXPECT_NE(status.Failure().Message().find(served.Path()), std::string::npos) << row.name << ": " << status.Failure().Message();
    EXPECT_NE(status.Failure().Message().find(row.says), std::string::npos) << row.name << ": " << status.Failure().Message();
    EXPECT_EQ(card.CachedFrames(), 0u) << row.name;
  }
}

// A pseudo-terminal whose other end answers every byte it hears with
// `reply` (nothing when empty): a device that is not a reader.
class FakeDevice {
public:
  explicit FakeDevice(std::vector<uint8_t> reply) : m_reply(std::move(reply)) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(m_master);
    ::unlockpt(m_master);
    m_path = ::ptsname(m_master);
    m_thread = std::thread([this] {
      uint8_t b[64];
      while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        if (::read(m_master, b, sizeof b) > 0 && !m_reply.empty())
          (void)!::write(m_master, m_reply.data(), m_reply.size());
      }
    });
  }
  ~FakeDevice() {
    m_stop = true;
    m_thread.join();
    ::close(m_master);
  }
  const std::string& Path() const { return m_path; }

private:
  std::vector<uint8_t> m_reply;
  int m_master = -1;
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(ReaderClient, WhatIsNotAReaderIsSaidSoNamingTheDevice) {
  struct Row {
    const char* name;
    std::vector<uint8_t> reply;
    const char* says;
  };
  const Row rows[] = {
      {"silent", {}, "no answer to identify"},
      {"garbage", {'H', 'E', 'L', 'L', 'O', '!', '\r', '\n'}, "not a card reader"},
      {"unknown command", {0xE0}, "no answer to identify"},
      {"too much", {'M', 'C', 'D', 'I', 'N', 'O', 0x07, 0x00}, "answers more than a card reader does"},
      {"silent to both", {}, "no answer to the DexDrive start-up"},
      {"another console's DexDrive", {'I', 'A', 'I', 0x40, 0x00, 'N', '6', '4', 0x40}, "model \"N64\""},
  };
  for (const Row& row : rows) {
    FakeDevice device(row.reply);
    auto client = ReaderClient::Connect(device.Path(), Quick());
    ASSERT_FALSE(client.Ok()) << row.name;
    EXPECT_NE(client.Failure().Message().find(device.Path()), std::string::npos) << row.name;
    EXPECT_NE(client.Failure().Message().find(row.says), std::string::npos)
        << row.name << ": " << client.Failure().Message();
  }
}

TEST(ReaderClient, APathThatIsNotATerminalIsRefusedUntouched) {
  char path[] = "/tmp/reader-not-a-tty-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  (void)!::write(fd, "abc", 3);
  ::close(fd);
  auto client = ReaderClient::Connect(path, Quick());
  ASSERT_FALSE(client.Ok());
  EXPECT_EQ(client.Failure().Message(), std::string(path) + ": not a serial device");
  std::FILE* f = std::fopen(path, "rb");
  char back[8] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof back, f), 3u);
  std::fclose(f);
  ::unlink(path);
}

// Another program changed the card: the directory differs from the one
// held, and the cache lets go of everything else.
TEST(ReaderCard, AChangedDirectoryEmptiesTheCache) {
  Served served;
  auto first = ReaderClient::Connect(served.Path(), Quick());
  ASSERT_TRUE(first.Ok());
  ReaderCard card(std::move(*first));
  ASSERT_TRUE(card.Dump().Ok());
  auto unchanged = card.CheckDirectory();
  ASSERT_TRUE(unchanged.Ok());
  EXPECT_FALSE(*unchanged);
  EXPECT_EQ(card.CachedFrames(), base::CARD_FRAMES);

  auto second = ReaderClient::Connect(served.Path(), Quick());
  ASSERT_TRUE(second.Ok());
  std::array<uint8_t, 128> data{};
  ASSERT_TRUE(second->WriteFrame(2, data).Ok());
  auto changed = card.CheckDirectory();
  ASSERT_TRUE(changed.Ok());
  EXPECT_TRUE(*changed);
  EXPECT_EQ(card.CachedFrames(), 16u);
  auto frame = card.ReadFrame(2);
  ASSERT_TRUE(frame.Ok());
  EXPECT_EQ(*frame, data);
}

} // namespace
