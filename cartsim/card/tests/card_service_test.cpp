/*
 * Runs card commands straight against the card service, with the PC's side scripted in advance. A
 * test queues the PC's bytes in a ScriptedPort, hands it to the service with a command code, then
 * reads the captured reply field by field, mostly data, its 16-bit sum and a status word. Effects
 * on the card are checked through MemoryCard and, for the directory, through the separate reader
 * in card_layout.h. The Rig keeps its cards in memory; the image file tests build their own
 * service with a path and follow when changes reach the file.
 */
#include "cartsim/card/card_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/file_io.h"
#include "cartsim/card/tests/card_layout.h"
#include "cartsim/card/tests/scripted_port.h"

namespace cartsim {
namespace {

using test::ScriptedPort;

// The closing zero is left out, since the card takes a name as a span of bytes with its own
// length.
std::vector<uint8_t> Name(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

// A save of `blocks` blocks: "SC" header with a title, then a fill pattern.
std::vector<uint8_t> Save(size_t blocks, const char* title, uint8_t fill) {
  // `blocks` must be at least 1. Zeroing the first 256 bytes puts a zero behind the title, and the
  // listing test needs that to compare the title as a C string.
  std::vector<uint8_t> data(blocks * CARD_BLOCK_SIZE, fill);
  std::fill_n(data.begin(), 256, 0);
  data[0] = 'S';
  data[1] = 'C';
  data[2] = 0x11;
  data[3] = static_cast<uint8_t>(blocks);
  std::copy_n(title, strlen(title), data.begin() + 4);
  return data;
}

// The checksum that follows a block on the link: the byte sum cut to 16 bits. For example, 8192
// bytes of 0xFF add up to 0x1FE000, which is sent as 0xE000.
uint16_t Sum(std::span<const uint8_t> bytes) {
  uint32_t s = 0;
  for (uint8_t b : bytes) s += b;
  return static_cast<uint16_t>(s);
}

// A console with a card service on it, by default with a PocketStation in slot 1. The service is
// created from the console and declared after it, so it is destroyed first.
struct Rig {
  Console console;
  std::unique_ptr<CardService> service;

  explicit Rig(CardServiceOptions options = PocketInSlot1()) {
    // Set here for whatever options a test passes, so that no Rig touches an image file.
    options.in_memory = true;
    service = *CardService::Create(console, options);
  }
  static CardServiceOptions PocketInSlot1() {
    CardServiceOptions options;
    options.slots[1].pocketstation = true;
    // A clock fixed at 0 keeps the PocketStation from depending on the time of the run.
    options.pocketstation.clock = [] { return int64_t{0}; };
    return options;
  }
  MemoryCard& Card0() { return *service->Card(0); }
  // Takes the script by value and hands the port back with what the service sent. Script bytes
  // left over fail the test: on a real link they would be taken for the next command.
  ScriptedPort Run(uint8_t code, ScriptedPort port) {
    service->Run(code, port);
    EXPECT_TRUE(port.AllRead()) << "command 0x" << std::hex << int{code} << " left bytes unread";
    return port;
  }
  // Runs a one-word reply command and gives the word.
  uint16_t StatusOf(uint8_t code, ScriptedPort port) {
    const auto done = Run(code, std::move(port));
    auto r = done.Reply();
    const auto word = r.ReadU16LE();
    EXPECT_TRUE(word && r.Remaining() == 0) << "command 0x" << std::hex << int{code};
    // A missing word becomes 0xDEAD, which is none of the statuses expected here, so the caller's
    // comparison fails as well.
    return word.value_or(0xDEAD);
  }
};

// Makes the order of writing differ from the order of blocks. Alpha takes block 0 and Beta blocks
// 1 and 2; deleting Alpha frees block 0, and Gamma then starts there and goes on behind Beta.
TEST(CardServiceTest, ListsFilesInBlockOrderAndReadsThemByPosition) {
  Rig rig;
  ASSERT_EQ(rig.Card0().WriteFile(Name("BESLES-00001ALPHA"), Save(1, "Alpha", 0xA1)), CardError::None);
  ASSERT_EQ(rig.Card0().WriteFile(Name("BESLES-00002BETA"), Save(2, "Beta", 0xB2)), CardError::None);
  ASSERT_EQ(rig.Card0().DeleteFile(0), CardError::None);
  ASSERT_EQ(rig.Card0().WriteFile(Name("BESLES-00003GAMMA"), Save(3, "Gamma", 0xC3)), CardError::None);
  // Gamma now starts in block 0 (before Beta in blocks 1-2) and goes on in 3-4.

  EXPECT_EQ(rig.StatusOf(CMD_CARD_STATUS, ScriptedPort().Byte(0)), CARD_PRESENT | CARD_READY);

  const auto listing = rig.Run(CMD_READ_DIRECTORY, ScriptedPort().Byte(0));
  auto r = listing.Reply();
  ASSERT_EQ(r.ReadU16LE(), 2);
  const auto records = r.ReadBytes(256);
  ASSERT_TRUE(records);
  struct Row {
    const char* name;
    uint32_t size, first_block;
    const char* title;
  };
  // Gamma comes first because its chain starts in block 0, although it was written last. Its
  // first_block is 0 and Beta's is 1.
  constexpr Row rows[] = {{"BESLES-00003GAMMA", 3 * 8192, 0, "Gamma"},
                          {"BESLES-00002BETA", 2 * 8192, 1, "Beta"}};
  for (size_t i = 0; i < 2; ++i) {
    const uint8_t* rec = records->data() + i * 128;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec), rows[i].name) << i;
    EXPECT_EQ(base::LoadU32LE(rec + 24), rows[i].size) << i;
    EXPECT_EQ(base::LoadU32LE(rec + 28), rows[i].first_block) << i;
    EXPECT_EQ(rec[32], 'S') << i;
    EXPECT_EQ(rec[33], 'C') << i;
    // The record has the save's header from byte 32 and the title is at byte 4 of that header,
    // hence 32 + 4 = 36.
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + 36), rows[i].title) << i;
  }
  // The sum covers the two records only, not the count word sent before them.
  EXPECT_EQ(r.ReadU16LE(), Sum(*records));
  EXPECT_EQ(r.ReadU16LE(), STATUS_OK);
  EXPECT_EQ(r.Remaining(), 0u);

  // File number 0 is Gamma, whatever its blocks; its blocks come in chain order.
  const auto read = rig.Run(CMD_READ_FILE, ScriptedPort().Byte(0).Byte(0));
  auto f = read.Reply();
  ASSERT_EQ(f.ReadU8(), 3);
  const auto data = f.ReadBytes(3 * 8192);
  ASSERT_TRUE(data);
  EXPECT_TRUE(std::ranges::equal(*data, Save(3, "Gamma", 0xC3)));
  EXPECT_EQ(f.ReadU16LE(), Sum(*data));
  EXPECT_EQ(f.ReadU16LE(), STATUS_OK);
  EXPECT_EQ(read.answers, (std::vector<uint8_t>{0, 0})) << "slot and file number are answered with 0";
}

// An image laid out by hand, as another tool might leave it: a deleted save
// in block 1, a two-block save in blocks 2 and 4 (block 3 free between), a
// one-block save in block 5 whose checksum is stale.
std::vector<uint8_t> HandMadeImage() {
  std::vector<uint8_t> image(131072, 0);
  auto frame = [&](size_t f) { return &image[f * 128]; };
  // Puts the XOR of bytes 0 to 126 into byte 127. It has to run after the last change to a frame,
  // or the checksum is stale.
  auto seal = [&](size_t f) {
    uint8_t x = 0;
    for (size_t i = 0; i < 127; ++i) x ^= frame(f)[i];
    frame(f)[127] = x;
  };
  // Directory frame 1 + b describes block b. The size is at byte 4, the number of the next block
  // at byte 8 and the name at byte 10; a next of 0xFFFF ends the chain.
  auto entry = [&](size_t block, uint8_t state, uint32_t size, uint16_t next, const char* name) {
    uint8_t* d = frame(1 + block);
    d[0] = state;
    base::StoreU32LE(d + 4, size);
    base::StoreU16LE(d + 8, next);
    std::memcpy(d + 10, name, strlen(name));
    seal(1 + block);
  };
  frame(0)[0] = 'M';
  frame(0)[1] = 'C';
  seal(0);
  // Marks the 15 entries free first, so that the calls below need to fill in just the blocks in
  // use. The names written here are empty, so nothing of them is left under the later ones.
  for (size_t block = 0; block < 15; ++block) entry(block, 0xA0, 0, 0xFFFF, "");
  entry(1, 0xA1, 8192, 0xFFFF, "BASLUS-00000OLD");
  entry(2, 0x51, 2 * 8192, 4, "BASLUS-00001TWO");
  entry(4, 0x53, 0, 0xFFFF, "");
  entry(5, 0x51, 8192, 0xFFFF, "BASLUS-00002ONE");
  // Flipping the eight bits of the right checksum is sure to give a wrong one.
  frame(1 + 5)[127] ^= 0xFF;
  // Fills block b with 0x10 + b, so a byte read back tells its block: 0x12 is block 2 and 0x14 is
  // block 4. The data of block b is one block further on, since the directory takes up the first
  // 8192 bytes of the card.
  for (size_t block = 0; block < 15; ++block)
    std::fill_n(&image[(block + 1) * 8192], 8192, uint8_t(0x10 + block));
  return image;
}

// Two files are expected: the deleted save is left out, while the one with the stale directory
// checksum is still listed.
TEST(CardServiceTest, ListsAndReadsAnImageMadeElsewhere) {
  Rig rig;
  rig.service->InsertCard(0, *MemoryCard::FromImage(HandMadeImage()));
  const auto listing = rig.Run(CMD_READ_DIRECTORY, ScriptedPort().Byte(0));
  auto r = listing.Reply();
  ASSERT_EQ(r.ReadU16LE(), 2);
  const auto records = r.ReadBytes(256);
  ASSERT_TRUE(records);
  EXPECT_STREQ(reinterpret_cast<const char*>(records->data()), "BASLUS-00001TWO");
  EXPECT_EQ(base::LoadU32LE(records->data() + 24), 2u * 8192);
  EXPECT_EQ(base::LoadU32LE(records->data() + 28), 2u);
  EXPECT_EQ((*records)[32], 0x12) << "save header bytes come from card block 3";
  EXPECT_STREQ(reinterpret_cast<const char*>(records->data() + 128), "BASLUS-00002ONE");

  const auto read = rig.Run(CMD_READ_FILE, ScriptedPort().Byte(0).Byte(0));
  auto f = read.Reply();
  ASSERT_EQ(f.ReadU8(), 2);
  const auto data = f.ReadBytes(2 * 8192);
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)[0], 0x12);
  EXPECT_EQ((*data)[8192], 0x14) << "the chain skips the free block 3";
}

TEST(CardServiceTest, WriteFileChecksTheBlockAndRefusesWhatDoesNotFit) {
  const auto save = Save(2, "Delta", 0xD4);
  struct Row {
    const char* name;
    const char* file_name;
    uint8_t slot;
    uint32_t length;
    bool break_checksum;
    uint8_t blocks;  // what the cartridge answers
    uint16_t status; // and its final word
  };
  // One block is taken by Alpha, so 14 are free and 15 do not fit. 8193 bytes need 2 blocks. The
  // length 0xFFFFFFFF guards the rounding: adding 8191 to it in 32 bits would wrap to 8190 and
  // come out as 0 blocks.
  const Row rows[] = {
      {"good", "BESLES-00004DELTA", 0, 2 * 8192, false, 2, STATUS_OK},
      {"length rounds up to blocks", "BESLES-00004DELTA", 0, 8193, false, 2, STATUS_OK},
      {"bad checksum", "BESLES-00004DELTA", 0, 2 * 8192, true, 2, STATUS_BAD_CHECKSUM},
      {"21-character name", "BESLES-00004DELTAXXXX", 0, 2 * 8192, false, 0, STATUS_BAD_NAME},
      {"name on the card", "BESLES-00001ALPHA", 0, 2 * 8192, false, 0, STATUS_NAME_EXISTS},
      {"no data", "NEW", 0, 0, false, 0, STATUS_BAD_LENGTH},
      {"16 blocks", "NEW", 0, 16 * 8192, false, 0, STATUS_BAD_LENGTH},
      {"huge length", "NEW", 0, 0xFFFFFFFF, false, 0, STATUS_BAD_LENGTH},
      {"more than is free", "NEW", 0, 15 * 8192, false, 0, STATUS_NO_SPACE},
      {"slot that does not exist", "NEW", 2, 8192, false, 0, STATUS_NO_CARD},
  };
  for (const Row& row : rows) {
    // A new card for each row, so a file written by one row cannot make the next fail with a taken
    // name or too little space.
    Rig rig;
    ASSERT_EQ(rig.Card0().WriteFile(Name("BESLES-00001ALPHA"), Save(1, "Alpha", 0xA1)), CardError::None);
    // A copy, to be compared after the command has had its chance to change the card.
    const std::vector<uint8_t> before(rig.Card0().Bytes().begin(), rig.Card0().Bytes().end());

    ScriptedPort port;
    port.Byte(row.slot);
    for (const char* c = row.file_name; *c; ++c) port.Byte(static_cast<uint8_t>(*c));
    port.Byte(0).DWord(row.length);
    // The PC sends what the cartridge asked for: here the blocks are scripted
    // up front, as many as the row expects.
    std::vector<uint8_t> block(save.begin(), save.begin() + row.blocks * 8192);
    // A refused row expects 0 blocks, so it sends an empty block and a sum of 0. Run then checks
    // that the service reads that word too, even though it has already refused.
    port.Block(block).Word(static_cast<uint16_t>(Sum(block) + (row.break_checksum ? 1 : 0)));

    const auto done = rig.Run(CMD_WRITE_FILE, std::move(port));
    auto r = done.Reply();
    EXPECT_EQ(r.ReadU8(), row.blocks) << row.name;
    EXPECT_EQ(r.ReadU16LE(), row.status) << row.name;
    // One answer for the slot, one for each character and one for the closing zero: "NEW" gets 5.
    EXPECT_EQ(done.answers, std::vector<uint8_t>(strlen(row.file_name) + 2, 0)) << row.name;

    const auto after = rig.Card0().Bytes();
    if (row.status != STATUS_OK) {
      EXPECT_TRUE(std::ranges::equal(after, before)) << row.name << ": card unchanged";
      continue;
    }
    // The independent reader sees the new file in blocks 1-2, linked and sealed.
    ASSERT_TRUE(test::BlockZeroSound(after)) << row.name;
    const auto first = test::ReadDirFrame(after, 1);
    const auto second = test::ReadDirFrame(after, 2);
    EXPECT_EQ(first.state, 0x51) << row.name;
    // The row of 8193 bytes also ends up with 16384 here: the card records whole blocks, not the
    // length that was sent.
    EXPECT_EQ(first.size, 2u * 8192) << row.name;
    EXPECT_EQ(first.next, 2) << row.name;
    EXPECT_EQ(first.name, row.file_name) << row.name;
    EXPECT_EQ(second.state, 0x53) << row.name;
    EXPECT_EQ(second.next, 0xFFFF) << row.name;
    // Alpha has block 0, so the new file starts in block 1, and behind the directory block that is
    // byte 2 * 8192.
    EXPECT_TRUE(std::equal(save.begin(), save.end(), after.begin() + 2 * 8192)) << row.name;
  }
}

TEST(CardServiceTest, WholeCardWritesAndReadsWithRangeChecks) {
  MemoryCard source;
  ASSERT_EQ(source.WriteFile(Name("BESLES-00009WHOLE"), Save(3, "Whole", 0x99)), CardError::None);
  const std::vector<uint8_t> image(source.Bytes().begin(), source.Bytes().end());

  Rig rig;
  // The image goes in through the link commands, not through InsertCard, so the reads below also
  // check that the upload kept its bytes.
  EXPECT_EQ(
      rig.StatusOf(CMD_WRITE_CARD_MEMORY, ScriptedPort().Byte(0).Word(0).DWord(131072).CheckedBlock(image)),
      STATUS_OK);
  EXPECT_EQ(rig.StatusOf(CMD_END_CARD_WRITE, ScriptedPort().Byte(0)), STATUS_OK);
  EXPECT_TRUE(std::ranges::equal(rig.Card0().Bytes(), image));
  ASSERT_EQ(rig.Card0().Files().size(), 1u);

  struct Row {
    const char* name;
    uint16_t start_frame;
    uint32_t count;
    uint16_t status;
    bool sends_bytes;
  };
  // Frames are 128 bytes, so frame 1023 with 128 bytes ends exactly at 131072, while frame 1 with
  // 131072 bytes would end at 131200. The rows share one card and patch it as they go, so a row
  // that reads successfully must not cover a range that an earlier row has patched.
  const Row rows[] = {
      {"whole card", 0, 131072, STATUS_OK, true},
      {"icon frames of block 1", 64, 256, STATUS_OK, true},
      {"last frame", 1023, 128, STATUS_OK, true},
      {"nothing", 5, 0, STATUS_OK, true},
      {"runs past the end", 1, 131072, STATUS_BAD_ARGUMENT, true},
      {"frame past the end", 1024, 1, STATUS_BAD_ARGUMENT, true},
      {"more than a card", 0, 131073, 0, false},
  };
  for (const Row& row : rows) {
    const auto done =
        rig.Run(CMD_READ_CARD_MEMORY, ScriptedPort().Byte(0).Word(row.start_frame).DWord(row.count));
    auto r = done.Reply();
    // A count above the size of a card gets no reply, not even a status.
    if (!row.sends_bytes) {
      EXPECT_TRUE(done.out.empty()) << row.name;
      continue;
    }
    const auto bytes = r.ReadBytes(row.count);
    ASSERT_TRUE(bytes) << row.name;
    if (row.status == STATUS_OK) {
      EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), image.begin() + row.start_frame * 128))
          << row.name;
    } else {
      // For a bad range the full count is still sent, as zeros with a matching sum, so the PC
      // reads the length it asked for before it sees the status.
      EXPECT_TRUE(std::ranges::all_of(*bytes, [](uint8_t b) { return b == 0; })) << row.name;
    }
    EXPECT_EQ(r.ReadU16LE(), Sum(*bytes)) << row.name;
    EXPECT_EQ(r.ReadU16LE(), row.status) << row.name;
    EXPECT_EQ(r.Remaining(), 0u) << row.name;

    // The same range written with a good checksum, and with a bad one.
    if (!row.sends_bytes || row.count > 4096) continue;
    std::vector<uint8_t> patch(row.count, 0x5A);
    // XOR with 1 changes the lowest bit, so the word differs from the true sum whatever the patch
    // is. Even the empty patch is refused, as its sum of 0 is sent as 1.
    EXPECT_EQ(rig.StatusOf(CMD_WRITE_CARD_MEMORY, ScriptedPort()
                                                      .Byte(0)
                                                      .Word(row.start_frame)
                                                      .DWord(row.count)
                                                      .Block(patch)
                                                      .Word(static_cast<uint16_t>(Sum(patch) ^ 1))),
              STATUS_BAD_CHECKSUM)
        << row.name;
    // The same bytes with the right sum now get the row's own status: OK for a good range, and
    // STATUS_BAD_ARGUMENT for frame 1024.
    EXPECT_EQ(rig.StatusOf(CMD_WRITE_CARD_MEMORY,
                           ScriptedPort().Byte(0).Word(row.start_frame).DWord(row.count).CheckedBlock(patch)),
              row.status)
        << row.name;
  }
  EXPECT_EQ(rig.Card0().Bytes()[64 * 128], 0x5A) << "the icon frames were patched";
}

// ONE takes blocks 0 and 1 and TWO takes block 2. With two files the valid numbers are 0 and 1, so
// deleting number 2 is refused.
TEST(CardServiceTest, DeleteMarksTheChainAndRenumbersTheListing) {
  Rig rig;
  ASSERT_EQ(rig.Card0().WriteFile(Name("ONE"), Save(2, "One", 1)), CardError::None);
  ASSERT_EQ(rig.Card0().WriteFile(Name("TWO"), Save(1, "Two", 2)), CardError::None);
  EXPECT_EQ(rig.StatusOf(CMD_DELETE_FILE, ScriptedPort().Byte(0).Byte(2)), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(rig.StatusOf(CMD_DELETE_FILE, ScriptedPort().Byte(0).Byte(0)), STATUS_OK);
  const auto bytes = rig.Card0().Bytes();
  // Deleting keeps the place in the chain in the state byte: the first block goes from 0x51 to
  // 0xA1 and the last from 0x53 to 0xA3. BlockZeroSound then checks that the changed frames were
  // sealed again.
  EXPECT_EQ(test::ReadDirFrame(bytes, 0).state, 0xA1);
  EXPECT_EQ(test::ReadDirFrame(bytes, 1).state, 0xA3);
  EXPECT_TRUE(test::BlockZeroSound(bytes));
  ASSERT_EQ(rig.Card0().Files().size(), 1u);
  EXPECT_EQ(rig.Card0().Files()[0].name, "TWO") << "file 0 is now the one that was file 1";
}

// A poll returns the slot's present state together with what happened since the last poll, and
// clears the event. Polling slot 1 in between must not use up the removal waiting in slot 0.
TEST(CardServiceTest, ChangePollReportsEachCardChangeOnce) {
  Rig rig;
  auto poll = [&](uint8_t slot) { return rig.StatusOf(CMD_CARD_CHANGE_POLL, ScriptedPort().Byte(slot)); };
  EXPECT_EQ(poll(0), 0x0003) << "cards present at start are no change";
  rig.service->RemoveCard(0);
  EXPECT_EQ(poll(1), 0x0003) << "the other slot saw nothing";
  EXPECT_EQ(poll(0), CARD_REMOVED);
  EXPECT_EQ(poll(0), 0x0000);
  rig.service->InsertCard(0, MemoryCard());
  EXPECT_EQ(poll(0), CARD_INSERTED | 0x0003);
  EXPECT_EQ(poll(0), 0x0003);
  // A card put in over another is reported as replaced, not inserted. The image is zeros and lacks
  // the "MC" header, so it counts as present but not ready.
  rig.service->InsertCard(0, *MemoryCard::FromImage(std::vector<uint8_t>(131072, 0)));
  EXPECT_EQ(poll(0), CARD_REPLACED | CARD_PRESENT) << "an unformatted card is not ready";
  EXPECT_EQ(rig.StatusOf(CMD_CARD_STATUS, ScriptedPort().Byte(0)), CARD_PRESENT);
  // A poll cut off by the link keeps the event for the next one.
  rig.service->RemoveCard(0);
  // The script is empty, so the command breaks off when it asks for the slot byte.
  ScriptedPort cut;
  rig.service->Run(CMD_CARD_CHANGE_POLL, cut);
  EXPECT_EQ(poll(0), CARD_REMOVED);
}

// Slot 0 is empty and slot 1 holds an unformatted card. The same commands run on both and must
// keep their reply layout while giving the slot's own status.
TEST(CardServiceTest, EmptyAndUnformattedSlotsFailEveryCardCommand) {
  CardServiceOptions options = Rig::PocketInSlot1();
  options.slots[0].inserted = false;
  Rig rig(options);
  rig.service->InsertCard(1, *MemoryCard::FromImage(std::vector<uint8_t>(131072, 0)));
  struct Row {
    uint8_t slot;
    uint16_t status;
  };
  for (const Row row : {Row{0, STATUS_NO_CARD}, Row{1, STATUS_NOT_FORMATTED}}) {
    EXPECT_EQ(rig.StatusOf(CMD_CARD_STATUS, ScriptedPort().Byte(row.slot)), row.slot == 0 ? 0 : CARD_PRESENT)
        << int{row.slot};
    const auto sent1 = rig.Run(CMD_READ_DIRECTORY, ScriptedPort().Byte(row.slot));
    auto dir = sent1.Reply();
    // With a count of 0 the status comes next, with no records and no checksum in between.
    EXPECT_EQ(dir.ReadU16LE(), 0) << int{row.slot};
    EXPECT_EQ(dir.ReadU16LE(), row.status) << int{row.slot};
    const auto sent2 = rig.Run(CMD_READ_FILE, ScriptedPort().Byte(row.slot).Byte(0));
    auto file = sent2.Reply();
    EXPECT_EQ(file.ReadU8(), 0) << int{row.slot};
    EXPECT_EQ(file.ReadU16LE(), row.status) << int{row.slot};
    EXPECT_EQ(rig.StatusOf(CMD_DELETE_FILE, ScriptedPort().Byte(row.slot).Byte(0)), row.status)
        << int{row.slot};
    // The word 0 at the end is the checksum of the empty block that the PC sends after an answer
    // of 0 blocks.
    const auto sent3 =
        rig.Run(CMD_WRITE_FILE, ScriptedPort().Byte(row.slot).Byte('A').Byte(0).DWord(8192).Word(0));
    auto write = sent3.Reply();
    EXPECT_EQ(write.ReadU8(), 0) << int{row.slot};
    EXPECT_EQ(write.ReadU16LE(), row.status) << int{row.slot};
  }
  EXPECT_EQ(rig.StatusOf(CMD_END_CARD_WRITE, ScriptedPort().Byte(0)), STATUS_NO_CARD);
  const auto sent4 = rig.Run(CMD_POCKET_QUERY, ScriptedPort().Byte(0));
  auto query = sent4.Reply();
  // An empty slot and a plain card both give the flag 0; the status tells them apart, since a
  // plain card answers STATUS_OK.
  EXPECT_EQ(query.ReadU8(), 0);
  EXPECT_EQ(query.ReadU16LE(), STATUS_NO_CARD);
}

// The faults make the cartridge send replies that break the normal limits, and the sizes are
// worked out in full: 17 records give 2 + 17 * 128 + 2 + 2 = 2182 bytes, made of count, records,
// sum and status.
TEST(CardServiceTest, FaultsOnDemand) {
  struct Row {
    const char* name;
    Faults faults;
    uint8_t code;
    std::vector<uint8_t> expected_head; // first bytes the cartridge sends
    size_t expected_size;
  };
  // Builds a Faults value inside the table, so a row shows just the field it sets.
  auto faults = [](auto set) {
    Faults f;
    set(f);
    return f;
  };
  const Row rows[] = {
      {"error status", faults([](Faults& f) { f.error_status = 0x8001; }), CMD_CARD_STATUS, {0x01, 0x80}, 2},
      {"17 directory records",
       faults([](Faults& f) { f.directory_count = 17; }),
       CMD_READ_DIRECTORY,
       {17, 0},
       2 + 17 * 128 + 2 + 2},
      {"negative count",
       faults([](Faults& f) { f.directory_count = -1; }),
       CMD_READ_DIRECTORY,
       {0xFF, 0xFF, 0, 0},
       4},
      {"16 file blocks",
       faults([](Faults& f) { f.read_file_count = 16; }),
       CMD_READ_FILE,
       {16},
       1 + 16 * 8192 + 2 + 2},
  };
  for (const Row& row : rows) {
    Rig rig;
    // The card has one real file, so counts of 16 and 17 can only come from the faults.
    ASSERT_EQ(rig.Card0().WriteFile(Name("ONE"), Save(1, "One", 1)), CardError::None);
    rig.console.faults = row.faults;
    ScriptedPort port;
    port.Byte(0);
    if (row.code == CMD_READ_FILE) port.Byte(0);
    const auto done = rig.Run(row.code, std::move(port));
    // The size is asserted first because std::equal reads from the output without knowing where it
    // ends.
    ASSERT_EQ(done.out.size(), row.expected_size) << row.name;
    EXPECT_TRUE(std::equal(row.expected_head.begin(), row.expected_head.end(), done.out.begin())) << row.name;
  }

  // A bad-checksum cartridge refuses a good block.
  Rig rig;
  rig.console.faults.bad_checksum = true;
  const auto save = Save(1, "One", 1);
  // The block carries its right sum and the cartridge still asks for 1 block, so the refusal comes
  // from the fault alone. The card must stay empty, as after a true checksum error.
  const auto sent5 =
      rig.Run(CMD_WRITE_FILE, ScriptedPort().Byte(0).Byte('A').Byte(0).DWord(8192).CheckedBlock(save));
  auto r = sent5.Reply();
  EXPECT_EQ(r.ReadU8(), 1);
  EXPECT_EQ(r.ReadU16LE(), STATUS_BAD_CHECKSUM);
  EXPECT_TRUE(rig.Card0().Files().empty());
}

TEST(CardServiceTest, PocketStationExchangeReachesTheDeviceInItsSlotOnly) {
  Rig rig;
  const auto sent6 = rig.Run(CMD_POCKET_QUERY, ScriptedPort().Byte(1));
  auto query = sent6.Reply();
  EXPECT_EQ(query.ReadU8(), 1);
  EXPECT_EQ(query.ReadU16LE(), STATUS_OK);
  const auto sent7 = rig.Run(CMD_POCKET_QUERY, ScriptedPort().Byte(0));
  query = sent7.Reply();
  EXPECT_EQ(query.ReadU8(), 0);
  EXPECT_EQ(query.ReadU16LE(), STATUS_OK);

  std::vector<uint8_t> request(20, 0);
  // The same 20-byte query as in the link test, whose reply has the serial number at bytes 8 to
  // 10.
  request[0] = 0x5A;
  struct Row {
    const char* name;
    uint8_t slot;
    bool break_checksum;
    uint16_t status;
  };
  constexpr Row rows[] = {
      {"PocketStation", 1, false, STATUS_OK},
      {"plain card", 0, false, STATUS_NOT_POCKETSTATION},
      {"bad checksum", 1, true, STATUS_BAD_CHECKSUM},
  };
  for (const Row& row : rows) {
    // The bool counts as 0 or 1, so the row with the broken checksum sends 91 instead of 90, the
    // sum of this request.
    const auto done =
        rig.Run(CMD_POCKET_EXCHANGE, ScriptedPort().Byte(row.slot).Word(20).Block(request).Word(
                                         static_cast<uint16_t>(Sum(request) + row.break_checksum)));
    auto r = done.Reply();
    const auto reply = r.ReadBytes(20);
    ASSERT_TRUE(reply) << row.name;
    // Put together lowest byte first. The serial 2345678 is 0x23CACE, so the bytes are CE CA 23. A
    // refused exchange still sends 20 bytes, with 0 in these three.
    const uint32_t serial = (*reply)[8] | (*reply)[9] << 8 | (*reply)[10] << 16;
    EXPECT_EQ(serial, row.status == STATUS_OK ? 2345678u : 0u) << row.name;
    EXPECT_EQ(r.ReadU16LE(), Sum(*reply)) << row.name;
    EXPECT_EQ(r.ReadU16LE(), row.status) << row.name;
  }
}

// Cuts each command's script short at many points and checks that neither the card nor the
// PocketStation's memory has changed. A command may act only once its last byte is in.
TEST(CardServiceTest, CutOffCommandsChangeNothing) {
  const auto save = Save(1, "Cut", 3);
  std::vector<uint8_t> patch(256, 0x77);
  std::vector<uint8_t> request(17, 0);
  request[0] = 0x5C;
  request[1] = 1;
  request[7] = 4;
  request[9] = 0xAB;
  struct Row {
    const char* name;
    uint8_t code;
    ScriptedPort script;
  };
  const Row rows[] = {
      {"write file", CMD_WRITE_FILE, ScriptedPort().Byte(0).Byte('C').Byte(0).DWord(8192).CheckedBlock(save)},
      {"write card memory", CMD_WRITE_CARD_MEMORY,
       ScriptedPort().Byte(0).Word(2).DWord(256).CheckedBlock(patch)},
      {"delete", CMD_DELETE_FILE, ScriptedPort().Byte(0).Byte(0)},
      {"exchange", CMD_POCKET_EXCHANGE, ScriptedPort().Byte(1).Word(17).CheckedBlock(request)},
  };
  for (const Row& row : rows) {
    // Feed every prefix of the script: the link drops after each byte.
    ScriptedPort probe = row.script;
    // The script is read back from a copy of the port one byte at a time, which turns the typed
    // calls into plain bytes that can be cut anywhere.
    std::vector<uint8_t> script;
    while (true) {
      uint8_t b;
      if (!probe.ReadBytes({&b, 1})) break;
      script.push_back(b);
    }
    // Every early cut, then a stride through the block, then the last bytes.
    std::vector<size_t> cuts;
    // Cuts 0 to 40 go one by one through the leading fields, then steps of 509 go through the
    // block: 549, 1058 and so on.
    for (size_t cut = 0; cut < script.size(); cut += cut < 40 ? 1 : 509) cuts.push_back(cut);
    // The longest cut leaves off one byte, so the complete script is never fed. For the 2-byte
    // delete script the limit on `back` keeps the subtraction from going below 0, and some cuts
    // are then simply run twice.
    for (size_t back = 1; back <= 3 && back <= script.size(); ++back) cuts.push_back(script.size() - back);
    for (size_t cut : cuts) {
      Rig rig;
      // Gives the delete command a file number 0 to remove, so a delete that acted too early would
      // show.
      ASSERT_EQ(rig.Card0().WriteFile(Name("KEEP"), Save(1, "Keep", 9)), CardError::None);
      const std::vector<uint8_t> before(rig.Card0().Bytes().begin(), rig.Card0().Bytes().end());
      ScriptedPort port;
      port.Block(std::span(script).first(cut));
      rig.service->Run(row.code, port);
      ASSERT_TRUE(std::ranges::equal(rig.Card0().Bytes(), before)) << row.name << " cut at " << cut;
      ASSERT_EQ(rig.service->PocketStationIn(1)->Ram()[0], 0) << row.name << " cut at " << cut;
    }
  }
}

// Gives each test a folder of its own, named after the random seed and the test. SetUp clears it
// first, in case an earlier run ended before TearDown.
class CardImageFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("card_image_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
};

TEST_F(CardImageFileTest, ChangesAreWrittenBackAndSurviveAReload) {
  const std::string path = Path("slot0.mcd");
  Console console;
  CardServiceOptions options;
  options.slots[0].image_path = path;
  {
    // This service ends with the inner scope, so the one created later can know the save only from
    // the file.
    auto service = *CardService::Create(console, options);
    ASSERT_TRUE(service);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written before a change";
    const auto save = Save(2, "Kept", 0x4B);
    ScriptedPort port;
    port.Byte(0);
    for (char c : std::string("BESLES-00005KEPT")) port.Byte(static_cast<uint8_t>(c));
    port.Byte(0).DWord(2 * 8192).CheckedBlock(save);
    service->Run(CMD_WRITE_FILE, port);
    ASSERT_EQ(port.out.back(), 0) << "status OK";
    ASSERT_TRUE(std::filesystem::exists(path)) << "written at once";
  }
  const auto image = base::ReadWholeFile(path, 200000);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 131072u);
  ASSERT_TRUE(test::BlockZeroSound(*image));
  EXPECT_EQ(test::ReadDirFrame(*image, 0).name, "BESLES-00005KEPT");
  EXPECT_EQ(test::ReadDirFrame(*image, 1).state, 0x53);

  // The same options again, but now the image exists, so the card is loaded from it instead of
  // starting out formatted and empty.
  auto reloaded = *CardService::Create(console, options);
  ASSERT_TRUE(reloaded);
  const auto files = reloaded->Card(0)->Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "BESLES-00005KEPT");
  EXPECT_EQ(reloaded->Card(0)->ReadFile(0), Save(2, "Kept", 0x4B));

  // Whole-card writes reach the file at end card write, or when the card leaves.
  std::vector<uint8_t> patch(128, 0x33);
  ScriptedPort write;
  // Frame 1000 is byte 128000, far behind the two blocks of the save, so it reads 0 until the
  // patch arrives.
  write.Byte(0).Word(1000).DWord(128).CheckedBlock(patch);
  reloaded->Run(CMD_WRITE_CARD_MEMORY, write);
  // The write command changes the card alone. With no end card write sent, taking the card out is
  // what brings the patch to the file.
  EXPECT_EQ((*base::ReadWholeFile(path, 200000))[1000 * 128], 0);
  reloaded->RemoveCard(0);
  EXPECT_EQ((*base::ReadWholeFile(path, 200000))[1000 * 128], 0x33);
}

// With in_memory set the path may still be loaded from but is not written to. The file is compared
// after the service is gone, so a write on its way out would be caught as well.
TEST_F(CardImageFileTest, InMemoryCardsLeaveTheFileAlone) {
  const std::string path = Path("kept.mcd");
  MemoryCard first;
  ASSERT_TRUE(base::WriteFileAtomically(path, first.Bytes()));
  Console console;
  CardServiceOptions options;
  options.slots[0].image_path = path;
  options.in_memory = true;
  {
    auto service = *CardService::Create(console, options);
    ScriptedPort port;
    port.Byte(0).Byte('A').Byte(0).DWord(8192).CheckedBlock(Save(1, "A", 1));
    service->Run(CMD_WRITE_FILE, port);
    // Shows that the write did change the card, or an unchanged file would prove nothing.
    ASSERT_EQ(service->Card(0)->Files().size(), 1u);
  }
  EXPECT_TRUE(std::ranges::equal(*base::ReadWholeFile(path, 200000), first.Bytes()));
}

// The folder does not exist, so Create still succeeds with a fresh card, and the trouble shows at
// the first change that has to be saved.
TEST_F(CardImageFileTest, AnImageThatCannotBeWrittenFailsTheChangeAndUndoesIt) {
  Console console;
  CardServiceOptions options;
  options.slots[0].image_path = Path("no such folder/slot0.mcd");
  auto service = *CardService::Create(console, options);
  ASSERT_TRUE(service) << "a missing image starts a formatted card";
  const std::vector<uint8_t> before(service->Card(0)->Bytes().begin(), service->Card(0)->Bytes().end());
  ScriptedPort port;
  port.Byte(0).Byte('A').Byte(0).DWord(8192).CheckedBlock(Save(1, "A", 1));
  service->Run(CMD_WRITE_FILE, port);
  auto r = port.Reply();
  // The block was asked for and received as usual. The failure comes at the save, so it is told in
  // the final status, and the card is put back to what it was.
  EXPECT_EQ(r.ReadU8(), 1);
  EXPECT_EQ(r.ReadU16LE(), comms::StorageFailedStatus(comms::StorageFailure::NoFolder));
  EXPECT_TRUE(std::ranges::equal(service->Card(0)->Bytes(), before)) << "the card agrees with the failure";
}

TEST_F(CardImageFileTest, RefusesImagesOfTheWrongSizeNamingTheFile) {
  // One byte either side of 131072 is covered, along with an empty file and one much too large.
  for (const size_t size : {size_t{0}, size_t{4096}, size_t{131071}, size_t{131073}, size_t{1} << 20}) {
    const std::string path = Path(("card" + std::to_string(size) + ".mcd").c_str());
    ASSERT_TRUE(base::WriteFileAtomically(path, std::vector<uint8_t>(size, 0)));
    Console console;
    CardServiceOptions options;
    options.slots[1].image_path = path;
    const auto refused = CardService::Create(console, options);
    ASSERT_FALSE(refused) << size;
    // rfind with a start position of 0 can match only at the beginning, so this checks that the
    // message starts with the path.
    EXPECT_EQ(refused.Failure().Message().rfind(path + ": ", 0), 0u) << refused.Failure().Message();
    EXPECT_EQ(std::filesystem::file_size(path), size) << "the file is left as it was";
  }
}

} // namespace
} // namespace cartsim
