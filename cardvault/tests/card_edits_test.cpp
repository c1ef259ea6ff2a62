// Restore of deleted saves, rename and format through the simulated
// cartridge, on the real card that holds deleted saves.

#include <gtest/gtest.h>

#include <algorithm>

#include "cardvault/core/card_session.h"
#include "cardvault/core/directory_frames.h"
#include "cardvault/tests/session_rig.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::SessionRig;

constexpr char DELETED_CARD[] = "gran-turismo-26537-dexdrive.mcr";

struct Edits : ::testing::Test {
  SessionRig rig{Way::BuiltIn, test::CardsInSlots(DELETED_CARD, "suikoden2-vmp.mcr")};

  DeletedListing Deleted() {
    auto claim = LinkClaim::Try(rig.rig.link);
    auto found = rig.session.ListDeleted(0);
    EXPECT_TRUE(found) << found.Failure().Message();
    return found ? std::move(*found) : DeletedListing{};
  }
  std::vector<std::string> Names(uint8_t slot = 0) {
    std::vector<std::string> names;
    for (const DirectoryRecord& record : rig.List(false, slot).records) names.push_back(record.Name());
    return names;
  }
};

TEST_F(Edits, DeletedSavesListedWithTheirHeaders) {
  const DeletedListing deleted = Deleted();
  ASSERT_EQ(deleted.saves.size(), 5u);
  ASSERT_EQ(deleted.headers.size(), 5u);
  const auto card = rig.CardBytes(0);
  for (size_t i = 0; i < deleted.saves.size(); ++i) {
    // The header is the first block's, as the delete left it.
    const size_t at = (deleted.saves[i].first_block + 1u) * base::CARD_BLOCK_SIZE;
    EXPECT_TRUE(std::equal(deleted.headers[i].begin(), deleted.headers[i].begin() + 256, card.begin() + at)) << i;
  }
}

TEST_F(Edits, RestoreListsTheSaveAgainAndLeavesTheOthers) {
  const auto before = rig.CardBytes(0);
  const auto listed_before = rig.List(false).records;
  ASSERT_EQ(listed_before.size(), 2u);
  const DeletedListing deleted = Deleted();
  const DeletedSave& warzone = deleted.saves[1];
  ASSERT_EQ(warzone.name, "BASLUS-00495WARZONE");
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    const base::Status restored = rig.session.RestoreSave(0, warzone);
    ASSERT_TRUE(restored) << restored.Failure().Message();
  }
  const Listing after = rig.List(false);
  ASSERT_EQ(after.records.size(), 3u);
  EXPECT_EQ(after.records[0].Name(), "BASLUS-00495WARZONE");
  EXPECT_EQ(after.records[0].BlockCount(), 2u);
  EXPECT_EQ(after.used_blocks, 10u);
  // The two live saves keep their records; no data block changed.
  EXPECT_EQ(after.records[1].bytes, listed_before[0].bytes);
  EXPECT_EQ(after.records[2].bytes, listed_before[1].bytes);
  const auto card = rig.CardBytes(0);
  EXPECT_TRUE(std::equal(card.begin() + base::CARD_BLOCK_SIZE, card.end(), before.begin() + base::CARD_BLOCK_SIZE));
  // Its data is what blocks 2 and 4 held.
  const auto data = rig.FileData(0, 0);
  ASSERT_EQ(data.size(), 2 * base::CARD_BLOCK_SIZE);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + base::CARD_BLOCK_SIZE, before.begin() + 3 * base::CARD_BLOCK_SIZE));
  EXPECT_TRUE(std::equal(data.begin() + base::CARD_BLOCK_SIZE, data.end(), before.begin() + 5 * base::CARD_BLOCK_SIZE));
  EXPECT_EQ(Deleted().saves.size(), 4u);
}

TEST_F(Edits, ASaveWrittenOverItsBlocksStopsTheRestore) {
  const DeletedListing deleted = Deleted();
  const DeletedSave compress = deleted.saves[0];
  ASSERT_EQ(compress.name, "GT_COMPRESS01");
  // A new one-block save goes into the lowest free block: block 0.
  std::vector<uint8_t> data(base::CARD_BLOCK_SIZE, 0);
  data[0] = 'S';
  data[1] = 'C';
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.UploadFile(0, SaveFileView{"BASLUS-00001NEW", data}, std::nullopt));
  }
  const auto card = rig.CardBytes(0);
  // Listed again, its first block is gone from the deleted ones.
  for (const DeletedSave& save : Deleted().saves) EXPECT_NE(save.first_block, 0) << save.name;
  // The one chosen before is refused, and the card is left as it is.
  auto claim = LinkClaim::Try(rig.rig.link);
  const base::Status restored = rig.session.RestoreSave(0, compress);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.Failure().Code(), base::ErrorCode::Changed);
  EXPECT_EQ(rig.CardBytes(0), card);
}

TEST_F(Edits, RenameChecksTheNameAndRewritesOnlyTheName) {
  const Listing listing = rig.List(false, 1);
  ASSERT_EQ(listing.records.size(), 7u);
  const ListedSave chosen{1, listing.records[1]};
  struct Row {
    const char* name;
    base::ErrorCode code;
  };
  constexpr Row refused[] = {
      {"BASLUS-00958GS2-3", base::ErrorCode::Unsupported}, // save 2's name
      {"", base::ErrorCode::BadValue},
      {"BASLUS-00958GS2-2XXXX", base::ErrorCode::BadValue},
  };
  const auto before = rig.CardBytes(1);
  for (const Row& row : refused) {
    auto claim = LinkClaim::Try(rig.rig.link);
    const base::Status status = rig.session.RenameSave(1, chosen, row.name);
    ASSERT_FALSE(status) << row.name;
    EXPECT_EQ(status.Failure().Code(), row.code) << row.name;
  }
  EXPECT_EQ(rig.CardBytes(1), before);
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    const base::Status status = rig.session.RenameSave(1, chosen, "BASLUS-00958MINE");
    ASSERT_TRUE(status) << status.Failure().Message();
  }
  const auto names = Names(1);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[1], "BASLUS-00958MINE");
  EXPECT_EQ(names[0], "BASLUS-00958GS2-1");
  const auto after = rig.CardBytes(1);
  EXPECT_TRUE(std::equal(after.begin() + base::CARD_BLOCK_SIZE, after.end(), before.begin() + base::CARD_BLOCK_SIZE));
  // Renamed once, the old name no longer names it: a second rename of the
  // old listing's save is refused.
  auto claim = LinkClaim::Try(rig.rig.link);
  const base::Status again = rig.session.RenameSave(1, chosen, "BASLUS-00958OTHER");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.Failure().Code(), base::ErrorCode::Changed);
}

TEST_F(Edits, FormatLeavesAnEmptyCard) {
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.FormatCard(0));
  }
  const Listing listing = rig.List(false);
  EXPECT_TRUE(rig.session.CardListed());
  EXPECT_TRUE(listing.records.empty());
  EXPECT_EQ(listing.used_blocks, 0u);
  EXPECT_TRUE(Deleted().saves.empty());
  EXPECT_EQ(rig.CardBytes(0), FormattedCardImage());
  EXPECT_EQ(Names(1).size(), 7u); // the other slot's card is untouched
}

} // namespace
} // namespace cardvault
