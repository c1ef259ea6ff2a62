#include <gtest/gtest.h>

#include <thread>

#include "cardreader/reader_client.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/fifteen_saves.h"
#include "cartsim/card/tests/scripted_port.h"
#include "cartsim/reader/reader_simulator.h"

namespace cartsim {
namespace {

using namespace std::chrono_literals;
using test::ScriptedPort;

std::vector<uint8_t> FullCard() { return cartsim::test::FifteenSaveCard("TEST"); }

// The simulated reader on its own thread, and a card service whose slot 0
// is the card in it.
class ReaderSlot {
public:
  explicit ReaderSlot(std::vector<uint8_t> image, ReaderFaults faults = {}) {
    m_sim = std::move(*ReaderSimulator::Create(std::move(image), faults));
    m_thread = std::thread([this] { m_sim->Serve(); });
    CardServiceOptions options;
    options.slots[0].image_path = m_sim->Path();
    options.slots[1].inserted = false;
    options.reader_recheck = 0ms; // every command looks at the directory
    auto created = CardService::Create(m_console, options);
    EXPECT_TRUE(created.Ok()) << created.Failure().Message();
    if (created) service = std::move(*created);
  }
  ~ReaderSlot() { Finish(); }
  const std::vector<uint8_t>& Finish() {
    service.reset();
    if (m_thread.joinable()) {
      m_sim->Stop();
      m_thread.join();
    }
    return m_sim->Image();
  }
  const std::string& Path() const { return m_sim->Path(); }

  // Runs a command on slot 0; the status word that ends its answer.
  uint16_t Run(uint8_t code, ScriptedPort& port) {
    service->Run(code, port);
    const auto& out = port.out;
    return out.size() < 2 ? 0xFFFF : static_cast<uint16_t>(out[out.size() - 2] | out[out.size() - 1] << 8);
  }

  std::unique_ptr<CardService> service;

private:
  Console m_console;
  std::unique_ptr<ReaderSimulator> m_sim;
  std::thread m_thread;
};

TEST(ReaderSlot, AListingWithIconsReadsTheDirectoryAndTwoFramesASave) {
  ReaderSlot slot(FullCard());
  ScriptedPort directory;
  directory.Byte(0);
  ASSERT_EQ(slot.Run(CMD_READ_DIRECTORY, directory), STATUS_OK);
  EXPECT_EQ(directory.out[0], 15);
  for (size_t block = 1; block <= 15; ++block) {
    ScriptedPort icons;
    icons.Byte(0).Word(static_cast<uint16_t>(block * 64)).DWord(256);
    ASSERT_EQ(slot.Run(CMD_READ_CARD_MEMORY, icons), STATUS_OK) << "block " << block;
    EXPECT_EQ(icons.out[0], 'S') << "block " << block;
  }
  // The first look at the directory reads its 16 frames, each later look
  // 16 more; beyond that only the header and icon frame of each save.
  EXPECT_EQ(slot.service->ReaderFramesRead(0), 16u * 17 + 15 * 2);
}

TEST(ReaderSlot, AChangeWritesTheFramesItChangedAndNothingElse) {
  const auto image = FullCard();
  ReaderSlot slot(image);
  ScriptedPort erase;
  erase.Byte(0).Byte(3);
  ASSERT_EQ(slot.Run(CMD_DELETE_FILE, erase), STATUS_OK);
  auto expected = *MemoryCard::FromImage(image);
  expected.DeleteFile(3);
  const auto& after = slot.Finish();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), expected.Bytes().begin()));
}

TEST(ReaderSlot, ACardChangedInTheReaderIsReadAgainAndReportedReplaced) {
  ReaderSlot slot(FullCard());
  ScriptedPort first;
  first.Byte(0);
  ASSERT_EQ(slot.Run(CMD_READ_DIRECTORY, first), STATUS_OK);
  ASSERT_EQ(first.out[0], 15);
  {
    // Another program formats the card in the reader.
    auto other = cardreader::ReaderClient::Connect(slot.Path());
    ASSERT_TRUE(other.Ok());
    MemoryCard blank;
    for (uint16_t frame = 0; frame < 16; ++frame)
      ASSERT_TRUE(other->WriteFrame(frame, blank.Bytes().subspan(frame * 128).first<128>()).Ok());
  }
  ScriptedPort poll;
  poll.Byte(0);
  EXPECT_EQ(slot.Run(CMD_CARD_CHANGE_POLL, poll) & CARD_REPLACED, CARD_REPLACED);
  ScriptedPort again;
  again.Byte(0);
  ASSERT_EQ(slot.Run(CMD_READ_DIRECTORY, again), STATUS_OK);
  EXPECT_EQ(again.out[0], 0);
}

TEST(ReaderSlot, AReaderThatStopsAnsweringFailsTheCommandAndKeepsTheCard) {
  ReaderFaults faults;
  faults.silent_after = 7 + 16 * 130; // identify, version, the first look at the directory
  const auto image = FullCard();
  ReaderSlot slot(image, faults);
  ScriptedPort erase;
  erase.Byte(0).Byte(0);
  EXPECT_EQ(slot.Run(CMD_DELETE_FILE, erase), comms::StorageFailedStatus(comms::StorageFailure::ReaderFailed));
  EXPECT_EQ(slot.Finish(), image);
}

} // namespace
} // namespace cartsim
