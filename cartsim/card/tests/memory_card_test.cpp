/*
 * Exercises MemoryCard against the raw card image: what a test does through file calls is checked
 * again in the bytes, at frame and block offsets. Files are written, deleted and rewritten so that
 * chains run through freed blocks, refusals are compared with an unchanged card, and images edited
 * by hand show how damaged chains are listed. File numbers passed to ReadFile and DeleteFile are
 * positions in Files(), while block numbers count from 0 and leave out card block 0, which holds
 * the directory.
 */
#include "cartsim/card/memory_card.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_io.h"

#include "cartsim/card/tests/card_layout.h"

namespace cartsim {
namespace {

using test::ReadDirFrame;

// Stops at the first NUL and leaves it out, so a name with a NUL inside has to be given as a byte
// list.
std::vector<uint8_t> Name(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

// `blocks` whole blocks, each filled with its tag and block index.
std::vector<uint8_t> Data(size_t blocks, uint8_t tag) {
  std::vector<uint8_t> data(blocks * CARD_BLOCK_SIZE);
  // Data(4, 0x30) fills its blocks with 0x30, 0x31, 0x32 and 0x33, so a block stored in the wrong
  // place or order shows up in its bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(tag + i / CARD_BLOCK_SIZE);
  return data;
}

TEST(MemoryCardTest, FreshCardIsFormattedAsTheConsoleDoes) {
  const MemoryCard card;
  const auto bytes = card.Bytes();
  ASSERT_TRUE(test::BlockZeroSound(bytes));
  // A frame's last byte is the XOR of the 127 before it; with only the two letters set, 0x4D ^
  // 0x43 gives 0x0E.
  EXPECT_EQ(bytes[0x7F], 'M' ^ 'C');
  for (size_t k = 0; k < 15; ++k) {
    const auto frame = card.DirectoryFrame(k);
    const std::vector<uint8_t> expected_start = {0xA0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0};
    EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), frame.begin())) << "block " << k;
    // The two 0xFF link bytes cancel out in the XOR, which leaves the state byte 0xA0 as the
    // checksum.
    EXPECT_EQ(frame[0x7F], 0xA0) << "block " << k;
  }
  // The header frame and 15 directory frames come first, so this list starts at frame 16, byte
  // 0x800.
  for (size_t frame = 16; frame < 36; ++frame) {
    const uint8_t* f = &bytes[frame * 128];
    EXPECT_EQ(base::LoadU32LE(f), 0xFFFFFFFFu) << "broken-frame entry " << frame;
    EXPECT_EQ(base::LoadU16LE(f + 8), 0xFFFF) << "broken-frame entry " << frame;
  }
  EXPECT_TRUE(card.Files().empty());
  EXPECT_EQ(card.FreeBlocks(), 15u);
}

TEST(MemoryCardTest, FilesAreLinkedThroughFreedBlocksAndDeletesMarkTheChain) {
  MemoryCard card;
  ASSERT_EQ(card.WriteFile(Name("BESLES-00001GAMEA"), Data(2, 0x10)), CardError::None); // blocks 0-1
  ASSERT_EQ(card.WriteFile(Name("BESLES-00002GAMEB"), Data(1, 0x20)), CardError::None); // block 2
  ASSERT_EQ(card.DeleteFile(0), CardError::None);
  // A two-block file has only a first and a last block, 0x51 and 0x53 while in use, which become
  // 0xA1 and 0xA3.
  EXPECT_EQ(ReadDirFrame(card.Bytes(), 0).state, 0xA1);
  EXPECT_EQ(ReadDirFrame(card.Bytes(), 1).state, 0xA3);
  EXPECT_EQ(ReadDirFrame(card.Bytes(), 0).name, "BESLES-00001GAMEA") << "a deleted entry keeps its name";

  // The new 4-block file takes the freed blocks 0 and 1, then 3 and 4.
  ASSERT_EQ(card.WriteFile(Name("BESLES-00003GAMEC"), Data(4, 0x30)), CardError::None);
  struct Row {
    size_t block;
    uint8_t state;
    uint32_t size;
    uint16_t next;
    const char* name;
  };
  // Only a chain's first frame carries the size and name. Links are block numbers from 0, with
  // 0xFFFF as the end: block 1 links to 3 because block 2 still belongs to the other file.
  constexpr Row rows[] = {
      {0, 0x51, 4 * 8192, 1, "BESLES-00003GAMEC"},
      {1, 0x52, 0, 3, ""},
      {2, 0x51, 8192, 0xFFFF, "BESLES-00002GAMEB"},
      {3, 0x52, 0, 4, ""},
      {4, 0x53, 0, 0xFFFF, ""},
      {5, 0xA0, 0, 0xFFFF, ""},
  };
  const auto bytes = card.Bytes();
  ASSERT_TRUE(test::BlockZeroSound(bytes));
  for (const Row& row : rows) {
    const auto d = ReadDirFrame(bytes, row.block);
    EXPECT_EQ(d.state, row.state) << "block " << row.block;
    EXPECT_EQ(d.size, row.size) << "block " << row.block;
    EXPECT_EQ(d.next, row.next) << "block " << row.block;
    EXPECT_EQ(d.name, row.name) << "block " << row.block;
  }
  // Data lands in card block k + 1, in chain order.
  EXPECT_EQ(bytes[(3 + 1) * 8192], 0x32);
  // The last byte of the file's fourth block, 0x30 + 3, shows that the block was written to its
  // end.
  EXPECT_EQ(bytes[(4 + 1) * 8192 + 8191], 0x33);

  const auto files = card.Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "BESLES-00003GAMEC") << "directory order is block order";
  EXPECT_EQ(files[0].blocks, (std::vector<uint8_t>{0, 1, 3, 4}));
  EXPECT_EQ(card.ReadFile(0), Data(4, 0x30));
  // File 1 is the one stored in block 2: the number counts files in directory order, not blocks.
  EXPECT_EQ(card.ReadFile(1), Data(1, 0x20));
  EXPECT_EQ(card.FreeBlocks(), 10u);
}

TEST(MemoryCardTest, RefusesWhatDoesNotFit) {
  MemoryCard card;
  // Leaves 15 - 12 = 3 blocks free, the limit that the last two rows test from both sides.
  ASSERT_EQ(card.WriteFile(Name("TAKEN"), Data(12, 1)), CardError::None);
  struct Row {
    const char* name;
    std::vector<uint8_t> file_name;
    size_t blocks;
    CardError expected;
  };
  const Row rows[] = {
      {"20 characters fit", Name("ABCDEFGHIJKLMNOPQRST"), 1, CardError::None},
      {"21 characters", Name("ABCDEFGHIJKLMNOPQRSTU"), 1, CardError::BadName},
      {"empty name", {}, 1, CardError::BadName},
      {"NUL inside", {'A', 0, 'B'}, 1, CardError::BadName},
      {"same name", Name("TAKEN"), 1, CardError::NameExists},
      {"prefix of a name is new", Name("TAKE"), 1, CardError::None},
      {"no blocks", Name("NEW"), 0, CardError::BadLength},
      {"16 blocks", Name("NEW"), 16, CardError::BadLength},
      {"more than is free", Name("NEW"), 4, CardError::NoSpace},
      {"exactly what is free", Name("NEW"), 3, CardError::None},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(card.CheckNewFile(row.file_name, row.blocks), row.expected) << row.name;
    if (row.blocks == 0 || row.blocks > 15) continue;
    // Each row writes to its own copy, so an accepted file takes neither space nor a name from the
    // rows after it.
    MemoryCard copy = card;
    EXPECT_EQ(copy.WriteFile(row.file_name, Data(row.blocks, 7)), row.expected) << row.name;
    // A refused write must leave the whole image as it was, directory included.
    if (row.expected != CardError::None) {
      EXPECT_TRUE(std::equal(copy.Bytes().begin(), copy.Bytes().end(), card.Bytes().begin())) << row.name;
    }
  }
  EXPECT_EQ(card.WriteFile(Name("PART"), std::vector<uint8_t>(100)), CardError::BadLength)
      << "not whole blocks";
}

TEST(MemoryCardTest, DamagedChainsFromOutsideImagesAreListedButNotRead) {
  struct Row {
    const char* name;
    uint16_t next_of_first; // link written into block 0's frame
    uint8_t state_of_1;     // state written into block 1's frame
    uint16_t next_of_1;
    std::vector<uint8_t> blocks; // what the listing follows
    bool intact;
  };
  // Valid links are 0 to 14, so 15 is the first one past the card. In the loop row block 1 points
  // back to block 0, and the listing stops after {0, 1} instead of running on. The last row counts
  // as intact because the link ends the chain, even though the state is 0x52 rather than 0x53.
  const Row rows[] = {
      {"good two-block chain", 1, 0x53, 0xFFFF, {0, 1}, true},
      {"link past the card", 15, 0x53, 0xFFFF, {0}, false},
      {"link into a free block", 1, 0xA0, 0xFFFF, {0}, false},
      {"loop back to the start", 1, 0x52, 0, {0, 1}, false},
      {"middle that ends the chain", 1, 0x52, 0xFFFF, {0, 1}, true},
  };
  for (const Row& row : rows) {
    MemoryCard good;
    ASSERT_EQ(good.WriteFile(Name("FILE"), Data(2, 0x40)), CardError::None);
    std::vector<uint8_t> image(good.Bytes().begin(), good.Bytes().end());
    // Block 0's directory frame starts at byte 128 and block 1's at 256; the state is byte 0 of a
    // frame and the link is at byte 8.
    base::StoreU16LE(&image[128 + 8], row.next_of_first);
    image[256] = row.state_of_1;
    base::StoreU16LE(&image[256 + 8], row.next_of_1);
    // Checksums are left stale on purpose: they do not hide a file.
    auto card = MemoryCard::FromImage(image);
    ASSERT_TRUE(card) << row.name;
    const auto files = card->Files();
    ASSERT_EQ(files.size(), 1u) << row.name;
    EXPECT_EQ(files[0].blocks, row.blocks) << row.name;
    EXPECT_EQ(files[0].intact, row.intact) << row.name;
    CardError error = CardError::None;
    EXPECT_EQ(card->ReadFile(0, &error).has_value(), row.intact) << row.name;
    if (!row.intact) {
      EXPECT_EQ(error, CardError::BrokenFile) << row.name;
    }
    // Deleting has to work on broken chains too, otherwise a damaged file could not be removed
    // from the card.
    ASSERT_EQ(card->DeleteFile(0), CardError::None) << row.name;
    EXPECT_TRUE(card->Files().empty()) << row.name;
    EXPECT_TRUE(test::FrameChecksumOk(card->Bytes(), 1)) << row.name << ": delete reseals the frame";
  }
}

TEST(MemoryCardTest, ImagesMustBeExactlyOneCard) {
  // 131072 is 16 blocks of 8192 bytes. Only the length decides here: a zeroed image loads but does
  // not count as formatted.
  EXPECT_TRUE(MemoryCard::FromImage(std::vector<uint8_t>(131072, 0)));
  EXPECT_FALSE(MemoryCard::FromImage(std::vector<uint8_t>(131071, 0)));
  EXPECT_FALSE(MemoryCard::FromImage(std::vector<uint8_t>(131073, 0)));
  EXPECT_FALSE(MemoryCard::FromImage(std::vector<uint8_t>(131072, 0))->IsFormatted());
  CardError error = CardError::None;
  EXPECT_FALSE(MemoryCard().ReadFile(0, &error));
  EXPECT_EQ(error, CardError::BadFileNumber);
  MemoryCard card;
  EXPECT_EQ(card.DeleteFile(0), CardError::BadFileNumber);
}

} // namespace
} // namespace cartsim
