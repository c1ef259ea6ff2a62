// The card service end to end: the PC's command sequences through libcomms
// to the console, in-process and over loopback TCP.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/byte_io.h"
#include "base/file_io.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/card_layout.h"
#include "cartsim/pocketstation/kernel_rom.h"
#include "cartsim/pocketstation/tests/serial_routine.h"
#include "link/tests/link_rig.h"

namespace cartsim {
namespace {

using linktest::Way;

// The PC's side of the card commands, as the card manager sends them.
class Pc {
public:
  explicit Pc(comms::LinkRecord& link) : m_link(link) {}

  // Command 0x0F must answer with a version word of at least 0x35, then 0x01 must answer the byte
  // 1 with 0 and send a 0 byte. A lost answer is an empty optional, which does not equal 0, so a
  // dropped link and a wrong answer both give false.
  bool Open() {
    if (!comms::SendMarvexComm(m_link, 0x0F)) return false;
    const auto version = comms::RecWord(m_link);
    if (!version || *version < 0x35) return false;
    return comms::SendMarvexComm(m_link, 0x01) && comms::SendByte(m_link, 1) == 0 &&
           comms::RecByte(m_link) == 0;
  }
  // An answer to the slot byte counts as success whatever its value. Whether the slot holds a card
  // shows later, in a count or a status.
  bool Start(uint8_t code, uint8_t slot) {
    return comms::SendMarvexComm(m_link, code) && comms::SendByte(m_link, slot).has_value();
  }
  std::optional<uint16_t> Status() { return comms::RecWord(m_link); }
  // A block and its checksum; `tamper` is added to the checksum sent.
  bool SendChecked(std::span<const uint8_t> block, uint16_t tamper = 0) {
    // The link record keeps a running sum, so it is set to 0 for the word at the end to cover this
    // block alone.
    m_link.checksum = 0;
    return comms::SendBlock(m_link, block) &&
           comms::SendWord(m_link, static_cast<uint16_t>(m_link.checksum + tamper));
  }
  // Receives `size` bytes and the word after them.
  std::optional<std::vector<uint8_t>> ReceiveBlock(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The word after the block is read to keep the link in step; its value is not compared.
    if (!comms::RecBlock(m_link, bytes) || !comms::RecWord(m_link)) return std::nullopt;
    return bytes;
  }

  std::optional<uint16_t> CardStatus(uint8_t slot) { return Start(0x11, slot) ? Status() : std::nullopt; }

  // The count is signed, so 0xFFFF comes back as -1. Counts of 1 to 15 are followed by that many
  // 128-byte records, their checksum and a status; a count of 0 goes straight to the status and
  // leaves `records` as it was.
  std::optional<int16_t> ReadDirectory(uint8_t slot, std::vector<uint8_t>& records, uint16_t& status) {
    if (!Start(0x1C, slot)) return std::nullopt;
    const auto n = comms::RecWord(m_link);
    if (!n) return std::nullopt;
    const auto count = static_cast<int16_t>(*n);
    // An impossible count ends the call at once, with `records` and `status` untouched and nothing
    // more read.
    if (count < 0 || count > 15) return count;
    if (count != 0) {
      auto bytes = ReceiveBlock(size_t(count) * 128);
      if (!bytes) return std::nullopt;
      records = std::move(*bytes);
    }
    const auto s = Status();
    if (!s) return std::nullopt;
    status = *s;
    return count;
  }

  // Sends the zero-ended name and the length, then waits for the number of blocks the cartridge
  // wants. An answer of 0 is a refusal, but an empty block and its checksum still go out before
  // the status is read, so both sides stay in step.
  std::optional<uint16_t> WriteFile(uint8_t slot, const std::string& name, std::span<const uint8_t> data,
                                    uint8_t& blocks, uint16_t tamper = 0) {
    if (!Start(0x19, slot)) return std::nullopt;
    for (char c : name)
      if (!comms::SendByte(m_link, static_cast<uint8_t>(c))) return std::nullopt;
    if (!comms::SendByte(m_link, 0) || !comms::SendDWord(m_link, static_cast<uint32_t>(data.size())))
      return std::nullopt;
    const auto n = comms::RecByte(m_link);
    if (!n) return std::nullopt;
    blocks = *n;
    if (!SendChecked(data.first(std::min(data.size(), size_t{*n} * 8192)), tamper)) return std::nullopt;
    return Status();
  }

  // `number` is a position in the directory listing, not a block. A count of 0 gives an empty
  // vector with the reason in `status`; an empty optional means a lost link or a count above 15.
  std::optional<std::vector<uint8_t>> ReadFile(uint8_t slot, uint8_t number, uint16_t& status) {
    if (!Start(0x18, slot) || !comms::SendByte(m_link, number)) return std::nullopt;
    const auto n = comms::RecByte(m_link);
    if (!n || *n > 15) return std::nullopt;
    std::vector<uint8_t> data;
    if (*n != 0) {
      auto bytes = ReceiveBlock(size_t{*n} * 8192);
      if (!bytes) return std::nullopt;
      data = std::move(*bytes);
    }
    const auto s = Status();
    if (!s) return std::nullopt;
    status = *s;
    return data;
  }

  std::optional<uint16_t> DeleteFile(uint8_t slot, uint8_t number) {
    return Start(0x1A, slot) && comms::SendByte(m_link, number) ? Status() : std::nullopt;
  }

  // `frame` counts 128-byte units but `count` is in bytes: frame 64 starts at byte 8192. A nonzero
  // status gives an empty result even though the bytes arrived.
  std::optional<std::vector<uint8_t>> ReadCard(uint8_t slot, uint16_t frame, uint32_t count) {
    if (!Start(0x14, slot) || !comms::SendWord(m_link, frame) || !comms::SendDWord(m_link, count))
      return std::nullopt;
    auto bytes = ReceiveBlock(count);
    if (!bytes || Status() != 0) return std::nullopt;
    return bytes;
  }

  // One upload takes two commands: 0x15 carries the bytes and 0x16 ends the write. If the first
  // reports an error, its status is returned and 0x16 is not sent.
  std::optional<uint16_t> WriteCard(uint8_t slot, uint16_t frame, std::span<const uint8_t> bytes) {
    if (!Start(0x15, slot) || !comms::SendWord(m_link, frame) ||
        !comms::SendDWord(m_link, static_cast<uint32_t>(bytes.size())) || !SendChecked(bytes))
      return std::nullopt;
    const auto status = Status();
    if (!status || *status != 0) return status;
    return Start(0x16, slot) ? Status() : std::nullopt;
  }

  std::optional<uint8_t> PocketQuery(uint8_t slot) {
    if (!Start(0x1F, slot)) return std::nullopt;
    const auto flag = comms::RecByte(m_link);
    return flag && Status() == 0 ? flag : std::nullopt;
  }

  // The reply is as long as the request, so callers pad a request with zeros to make room for the
  // answer. The checksum and status are read but not compared; callers judge by the bytes.
  std::optional<std::vector<uint8_t>> Exchange(uint8_t slot, std::span<const uint8_t> request) {
    if (!Start(0x1E, slot) || !comms::SendWord(m_link, static_cast<uint16_t>(request.size())) ||
        !SendChecked(request))
      return std::nullopt;
    std::vector<uint8_t> reply(request.size());
    if (!comms::RecBlock(m_link, reply) || !comms::RecWord(m_link) || !comms::RecWord(m_link))
      return std::nullopt;
    return reply;
  }

private:
  comms::LinkRecord& m_link;
};

// `blocks` must be at least 1, or there is no room for the four header bytes.
std::vector<uint8_t> Save(size_t blocks, uint8_t fill) {
  std::vector<uint8_t> data(blocks * 8192, fill);
  data[0] = 'S';
  data[1] = 'C';
  data[2] = 0x11;
  data[3] = static_cast<uint8_t>(blocks);
  return data;
}

class CardLinkTest : public ::testing::TestWithParam<Way> {};

TEST_P(CardLinkTest, SaveGoesOnTheCardIsListedReadBackAndDeleted) {
  linktest::Rig rig(GetParam());
  ASSERT_TRUE(rig.ok);
  Pc pc(rig.link);
  ASSERT_TRUE(pc.Open());
  EXPECT_EQ(pc.CardStatus(0), 0x0003);

  std::vector<uint8_t> records;
  uint16_t status = 0xFFFF;
  EXPECT_EQ(pc.ReadDirectory(0, records, status), 0);
  EXPECT_EQ(status, 0);

  const auto save = Save(2, 0x6E);
  uint8_t blocks = 0;
  EXPECT_EQ(pc.WriteFile(0, "BESLES-00042LINKED", save, blocks), 0);
  EXPECT_EQ(blocks, 2);

  ASSERT_EQ(pc.ReadDirectory(0, records, status), 1);
  EXPECT_EQ(status, 0);
  // A record holds the name at byte 0, the size at byte 24 and the start of the save's own data
  // from byte 32, which is why 'S' is found there.
  EXPECT_STREQ(reinterpret_cast<const char*>(records.data()), "BESLES-00042LINKED");
  EXPECT_EQ(base::LoadU32LE(&records[24]), 2u * 8192);
  EXPECT_EQ(records[32], 'S');

  EXPECT_EQ(pc.ReadFile(0, 0, status), save);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc.PocketQuery(0), 0);
  EXPECT_EQ(pc.DeleteFile(0, 0), 0);
  EXPECT_EQ(pc.ReadDirectory(0, records, status), 0);
}

// The rows share one card, so their order matters: the bad checksum must leave no file behind for
// the good row to succeed under the same name, and that file then makes the last row fail.
TEST_P(CardLinkTest, RefusedWritesKeepTheLinkInStep) {
  linktest::Rig rig(GetParam());
  ASSERT_TRUE(rig.ok);
  Pc pc(rig.link);
  ASSERT_TRUE(pc.Open());
  const auto save = Save(1, 0x11);
  struct Row {
    const char* name;
    std::string file_name;
    uint16_t tamper;
    uint8_t blocks;
    uint16_t status;
  };
  // A bad or taken name is refused before data is asked for, so blocks is 0. A bad checksum shows
  // only once the block has come, so there it is 1.
  const Row rows[] = {
      {"bad checksum", "BESLES-00001", 1, 1, STATUS_BAD_CHECKSUM},
      {"name too long", "BESLES-00001ABCDEFGHIJ", 0, 0, STATUS_BAD_NAME},
      {"good", "BESLES-00001", 0, 1, STATUS_OK},
      {"already there", "BESLES-00001", 0, 0, STATUS_NAME_EXISTS},
  };
  for (const Row& row : rows) {
    uint8_t blocks = 0xFF;
    EXPECT_EQ(pc.WriteFile(0, row.file_name, save, blocks, row.tamper), row.status) << row.name;
    EXPECT_EQ(blocks, row.blocks) << row.name;
    EXPECT_EQ(pc.CardStatus(0), 0x0003) << row.name << ": the next command goes through";
  }
  auto* cards = dynamic_cast<CardService*>(rig.console->Find(SERVICE_CARD));
  ASSERT_NE(cards, nullptr);
  // The card is looked at directly, not through the link, so the console's mutex is held. Declared
  // after the rig, the lock is released before the rig goes.
  std::lock_guard lock(rig.console->Mutex());
  EXPECT_EQ(cards->Card(0)->Files().size(), 1u);
}

TEST_P(CardLinkTest, WholeCardUploadReachesTheImageFileAndReadsBack) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("card_link_test_" + std::string(linktest::WayName(GetParam())) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "slot1.mcd").string();
  cartsim::ConsoleOptions options;
  options.card_paths[1] = path;
  {
    // The inner scope ends the rig before the folder is removed.
    linktest::Rig rig(GetParam(), options);
    ASSERT_TRUE(rig.ok);
    Pc pc(rig.link);
    ASSERT_TRUE(pc.Open());

    MemoryCard card;
    const uint8_t name[] = {'W', 'H', 'O', 'L', 'E'};
    ASSERT_EQ(card.WriteFile(name, Save(3, 0x3C)), CardError::None);
    const std::vector<uint8_t> image(card.Bytes().begin(), card.Bytes().end());
    EXPECT_EQ(pc.WriteCard(1, 0, image), 0);
    EXPECT_EQ(rig.link.progress_total.load(), 131072u) << "the block moved in counted pieces";

    const auto file = base::ReadWholeFile(path, 200000);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, image) << "written at end card write";
    EXPECT_EQ(pc.ReadCard(1, 0, 131072), image);
    EXPECT_EQ(pc.ReadCard(1, 64, 256),
              std::vector<uint8_t>(image.begin() + 8192, image.begin() + 8192 + 256));
  }
  std::filesystem::remove_all(folder);
}

TEST_P(CardLinkTest, PocketStationSerialRewriteClockAndKernelDump) {
  cartsim::ConsoleOptions options;
  options.pocketstation_slot = 1;
  linktest::Rig rig(GetParam(), options);
  ASSERT_TRUE(rig.ok);
  Pc pc(rig.link);
  ASSERT_TRUE(pc.Open());
  EXPECT_EQ(pc.PocketQuery(1), 1);
  EXPECT_EQ(pc.PocketQuery(0), 0);

  const auto routine = test::CodeBytes(test::SERIAL_ROUTINE, std::size(test::SERIAL_ROUTINE));
  // The requests go in the order given. Of 0x4112D687 the query then returns the low three bytes,
  // lowest first: 87 D6 12.
  for (const auto& request : test::SerialRewriteRequests(0x4112D687, routine))
    ASSERT_TRUE(pc.Exchange(1, request));
  std::vector<uint8_t> query(20, 0);
  query[0] = 0x5A;
  auto reply = pc.Exchange(1, query);
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::vector<uint8_t>(reply->begin() + 8, reply->begin() + 11),
            (std::vector<uint8_t>{0x87, 0xD6, 0x12}));

  // Bytes 4 to 7 are 15 12 23 20. As a little-endian word they make 0x20231215, which the next
  // query returns at offset 12.
  const std::vector<uint8_t> set_clock = {0x5C, 0, 0, 0, 0x15, 0x12, 0x23, 0x20, 0x00, 0x00, 0x12, 0x06};
  ASSERT_TRUE(pc.Exchange(1, set_clock));
  reply = pc.Exchange(1, query);
  ASSERT_TRUE(reply);
  EXPECT_EQ(base::LoadU32LE(&(*reply)[12]), 0x20231215u);

  std::vector<uint8_t> dump;
  // 128 steps of 128 bytes give 16384 bytes. A request has its address at byte 3 and the length
  // 0x80 at byte 7; the data comes back in bytes 9 to 136.
  for (uint32_t k = 0; k < 128; ++k) {
    std::vector<uint8_t> read(265, 0);
    read[0] = 0x5B;
    read[1] = 0x01;
    base::StoreU32LE(&read[3], KERNEL_ROM_BASE + 128 * k);
    read[7] = 0x80;
    const auto got = pc.Exchange(1, read);
    ASSERT_TRUE(got) << k;
    dump.insert(dump.end(), got->begin() + 9, got->begin() + 137);
  }
  const auto rom = MakeKernelRom();
  EXPECT_TRUE(std::ranges::equal(dump, rom));
}

TEST_P(CardLinkTest, FaultsReachThePc) {
  cartsim::ConsoleOptions options;
  options.faults.error_status = 0x8100;
  options.card_inserted[1] = false;
  linktest::Rig rig(GetParam(), options);
  ASSERT_TRUE(rig.ok);
  Pc pc(rig.link);
  ASSERT_TRUE(pc.Open());
  EXPECT_EQ(pc.CardStatus(0), 0x8100);
  // Holds the console's mutex for the change and lets it go on return, before the next command is
  // sent.
  auto set_faults = [&](auto change) {
    std::lock_guard lock(rig.console->Mutex());
    change(rig.console->faults);
  };
  set_faults([](Faults& f) { f.error_status = 0; });
  EXPECT_EQ(pc.CardStatus(1), 0x0000) << "no card";
  // ReadDirectory stops after the count, so whatever the console sends behind it stays unread. The
  // listing at the end shows that none of it leaks into the next command.
  set_faults([](Faults& f) { f.directory_count = 16; });
  std::vector<uint8_t> records;
  uint16_t status = 0;
  EXPECT_EQ(pc.ReadDirectory(0, records, status), 16) << "the PC is told 16 and must not read on";
  set_faults([](Faults& f) { f.directory_count.reset(); });
  EXPECT_EQ(pc.ReadDirectory(0, records, status), 0) << "the next command starts clean";
}

INSTANTIATE_TEST_SUITE_P(Transports, CardLinkTest, ::testing::Values(Way::BuiltIn, Way::Tcp),
                         [](const auto& info) { return std::string(linktest::WayName(info.param)); });

} // namespace
} // namespace cartsim
