/*
 * Checks how save files, card images and directory records are read from raw bytes, and how an
 * upload is judged before anything goes to a card. SaveFile and Record build inputs that are
 * correct in every field the checks look at, and the tests then spoil one property at a time.
 * CheckSaveFile judges a file on its own; PlanUpload also weighs it against the listed records and
 * the count of used blocks. The order of its checks matters, because a file with two faults must
 * give the verdict of the first one.
 */
#include "cardvault/core/save_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_io.h"

namespace cardvault {
namespace {

// A save file of `blocks` blocks named `name`, data starting "SC".
std::vector<uint8_t> SaveFile(const std::string& name, size_t blocks) {
  // The zero fill ends a short name with a NUL. With no blocks the file stops after the name
  // header, so there is no room for the two magic bytes and they are left out.
  std::vector<uint8_t> file(cardfile::NAME_HEADER_SIZE + blocks * base::CARD_BLOCK_SIZE, 0);
  std::copy(name.begin(), name.end(), file.begin());
  if (blocks > 0) {
    file[cardfile::NAME_HEADER_SIZE] = 'S';
    file[cardfile::NAME_HEADER_SIZE + 1] = 'C';
  }
  return file;
}

DirectoryRecord Record(const std::string& name, uint32_t blocks) {
  std::array<uint8_t, DIRECTORY_RECORD_SIZE> raw{};
  std::copy(name.begin(), name.end(), raw.begin());
  // The size field counts bytes, not blocks: 10 blocks are stored as 81920.
  base::StoreU32LE(&raw[RECORD_SIZE_FIELD], blocks * base::CARD_BLOCK_SIZE);
  return DirectoryRecord::From(raw);
}

TEST(DirectoryRecordFields, BlockCountFromTheLow24Bits) {
  struct Row {
    uint32_t size;
    uint32_t blocks;
  };
  // A part of a block does not count, so 8191 gives 0. In the last row the size is 0xFF002000; its
  // low 24 bits are 0x002000, or 8192, which is 1 block.
  constexpr Row rows[] = {{3 * 8192, 3}, {15 * 8192, 15}, {8191, 0}, {0xFF000000u | 8192, 1}};
  for (const Row& row : rows) {
    std::array<uint8_t, DIRECTORY_RECORD_SIZE> raw{};
    base::StoreU32LE(&raw[RECORD_SIZE_FIELD], row.size);
    EXPECT_EQ(DirectoryRecord::From(raw).BlockCount(), row.blocks) << row.size;
  }
  std::array<uint8_t, DIRECTORY_RECORD_SIZE> raw{};
  raw.fill('A'); // no NUL anywhere: the name is the whole 24-byte field, the title 64 bytes
  EXPECT_EQ(DirectoryRecord::From(raw).Name().size(), 24u);
  EXPECT_EQ(DirectoryRecord::From(raw).Title().size(), 64u);
}

TEST(SaveFileChecks, OnlyWholeSaveFilesPass) {
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
  };
  auto no_magic = SaveFile("BASLUS-00001", 1);
  no_magic[cardfile::NAME_HEADER_SIZE] = 'C';
  auto no_nul = SaveFile("", 1);
  std::fill_n(no_nul.begin(), cardfile::NAME_HEADER_SIZE, 'A');
  // One byte more than a whole block, with name and magic left correct, so that only the length
  // can be at fault.
  auto longer = SaveFile("BASLUS-00001", 1);
  longer.push_back(0);
  const Row rows[] = {
      {"one block", SaveFile("BASLUS-00001", 1), true},
      {"fifteen blocks", SaveFile("BASLUS-00001", 15), true},
      {"23-character name", SaveFile(std::string(23, 'N'), 1), true},
      {"name header only", SaveFile("BASLUS-00001", 0), false},
      {"sixteen blocks", SaveFile("BASLUS-00001", 16), false},
      {"shorter than a name header", std::vector<uint8_t>(53, 0), false},
      {"not whole blocks", longer, false},
      {"no SC", no_magic, false},
      {"24-character name", SaveFile(std::string(24, 'N'), 1), false},
      {"no NUL in the name header", no_nul, false},
  };
  for (const Row& row : rows) {
    const auto save = CheckSaveFile(row.file);
    EXPECT_EQ(save.Ok(), row.ok) << row.what;
    // A refusal must also carry the format error code and say what was expected, not merely fail.
    if (!save) {
      EXPECT_EQ(save.Failure().Code(), base::ErrorCode::BadFormat) << row.what;
      EXPECT_NE(save.Failure().Message().find("expected"), std::string::npos) << row.what;
    }
  }
  const auto save = CheckSaveFile(SaveFile("BASLUS-00001", 2));
  ASSERT_TRUE(save);
  EXPECT_EQ(save->name, "BASLUS-00001");
  EXPECT_EQ(save->BlockCount(), 2u);
}

TEST(UploadPlanning, SizeThenSpaceThenContentThenName) {
  // The two records add up to 10 + 3 = 13 blocks, the used count given to most of the calls below.
  const std::vector<DirectoryRecord> listed = {Record("BASLUS-00001", 10), Record("BASLUS-00002XYZ", 3)};
  // 13 blocks used: a 3-block file does not fit, whatever its content.
  auto bad_content = SaveFile("X", 3);
  bad_content[cardfile::NAME_HEADER_SIZE] = 0;
  // 13 + 3 = 16 is more than the 15 blocks a card holds, and that is found before the missing
  // magic.
  EXPECT_EQ(PlanUpload(bad_content, listed, 13).verdict, UploadVerdict::NotEnoughSpace);
  // The listed save of this name has 10 blocks, but they are not counted as free although the
  // upload would replace it.
  EXPECT_EQ(PlanUpload(SaveFile("BASLUS-00001", 3), listed, 13).verdict, UploadVerdict::NotEnoughSpace);
  // A size that is no save file is refused before the space test.
  EXPECT_EQ(PlanUpload(std::vector<uint8_t>(54, 0), listed, 15).verdict, UploadVerdict::NotMcData);
  // With nothing used the same file fits, so its content is reached and refused.
  EXPECT_EQ(PlanUpload(bad_content, listed, 0).verdict, UploadVerdict::NotMcData);

  // 13 + 2 = 15 fills the card exactly and still fits. The value in replaces is the index in the
  // listing, here 0.
  const auto same = PlanUpload(SaveFile("BASLUS-00001", 2), listed, 13);
  EXPECT_EQ(same.verdict, UploadVerdict::Ok);
  EXPECT_EQ(same.replaces, std::optional<uint8_t>(0));
  // Only whole names match: a listed name that merely begins with it does not.
  const auto prefix = PlanUpload(SaveFile("BASLUS-00002", 1), listed, 13);
  EXPECT_EQ(prefix.verdict, UploadVerdict::Ok);
  EXPECT_FALSE(prefix.replaces);
}

TEST(CardImageCheck, ExactlyACardStartingMC) {
  std::vector<uint8_t> card(base::CARD_SIZE, 0);
  card[0] = 'M';
  card[1] = 'C';
  EXPECT_TRUE(CheckCardImage(card));
  card[1] = 'X';
  EXPECT_FALSE(CheckCardImage(card));
  card[1] = 'C';
  // The magic is whole again, so one missing byte alone causes the refusal; the next check has one
  // byte too many.
  EXPECT_FALSE(CheckCardImage(std::span(card).first(base::CARD_SIZE - 1)));
  card.push_back(0);
  EXPECT_FALSE(CheckCardImage(card));
}

TEST(UploadPlans, DecodedSavesMeetTheChecksOfTheSaveFile) {
  // Three blocks of save data with no name header in front; the name has to come from the path
  // given to PlanUpload.
  std::vector<uint8_t> blocks(3 * base::CARD_BLOCK_SIZE, 0);
  blocks[0] = 'S';
  blocks[1] = 'C';
  auto no_magic = blocks;
  no_magic[0] = 'C';
  std::vector<DirectoryRecord> listed(1);
  std::copy_n("BASLUS-00001", 12, listed[0].bytes.begin());
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
    const char* path;
    uint32_t used;
    UploadVerdict verdict;
  };
  const Row rows[] = {
      {"headerless, named by the file", blocks, "/x/BASLUS-00002", 0, UploadVerdict::Ok},
      {"too many blocks for the space left", blocks, "/x/BASLUS-00002", 13, UploadVerdict::NotEnoughSpace},
      // Blocks without "SC" are no headerless save: not MC data, before
      // any space test.
      {"no SC, no space", no_magic, "/x/BASLUS-00002", 13, UploadVerdict::NotMcData},
      {"no SC", no_magic, "/x/BASLUS-00002", 0, UploadVerdict::NotMcData},
      {"no name at all", blocks, "", 0, UploadVerdict::NotMcData},
      {"sixteen blocks", std::vector<uint8_t>(16 * base::CARD_BLOCK_SIZE, 'S'), "/x/B", 0,
       UploadVerdict::NotMcData},
      {"no format", std::vector<uint8_t>(100, 'S'), "/x/B.mcs", 0, UploadVerdict::NotMcData},
      {"nothing", {}, "/x/B.psv", 0, UploadVerdict::NotMcData},
  };
  for (const Row& row : rows) {
    const UploadPlan plan = PlanUpload(row.file, listed, row.used, row.path);
    EXPECT_EQ(plan.verdict, row.verdict) << row.what;
    // A plan carries a save only with the verdict Ok, so a caller must look at the verdict before
    // using it; a refusal for lack of space has none either.
    EXPECT_EQ(plan.save.has_value(), row.verdict == UploadVerdict::Ok) << row.what;
    if (row.verdict == UploadVerdict::NotMcData) {
      EXPECT_FALSE(plan.reason.empty()) << row.what;
    }
  }
  // A decoded save named like a listed one replaces it.
  EXPECT_EQ(PlanUpload(blocks, listed, 3, "/x/BASLUS-00001").replaces, std::optional<uint8_t>(0));
}

} // namespace
} // namespace cardvault
